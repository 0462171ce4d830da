#pragma once
// The bell through SDL's audio: a short beep near the PC speaker's pitch.
// The device opens on the first bell and closes once the beep has played,
// so no audio thread runs while the program waits.
#include <SDL.h>

#include <chrono>
#include <optional>
#include <vector>

namespace tyx::window {

class Beeper {
 public:
  using Clock = std::chrono::steady_clock;

  Beeper() = default;
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;
  ~Beeper() { Close(); }

  // Starts a beep unless one is still sounding. Never waits and never fails:
  // without sound nothing happens.
  void Ring();
  // When the host should look in again to close the device, if a beep is on.
  std::optional<Clock::time_point> CloseDue() const { return closeDue_; }
  // Closes the device once the beep has played.
  void CloseWhenDone();
  void Close();

 private:
  SDL_AudioDeviceID device_ = 0;
  bool failed_ = false;
  std::vector<Sint16> beep_;
  std::optional<Clock::time_point> closeDue_;
};

}  // namespace tyx::window
