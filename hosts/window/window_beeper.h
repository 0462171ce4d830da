#pragma once
// The bell through SDL's audio: the beep of beep.h. The audio starts on a bell and stops
// whole once the beep has played (the device closed, SDL's audio subsystem
// shut down), so no audio thread runs and no sound server is connected while
// the program waits. Without sound the beep is skipped, silently: the sound
// library's complaints never reach stderr.
#include <SDL.h>

#include <chrono>
#include <optional>
#include <cstdint>
#include <vector>

#include "hosts/window/beep.h"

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
  // Stops the audio once the beep has played.
  void CloseWhenDone();
  void Close();

 private:
  SDL_AudioDeviceID device_ = 0;
  bool audioStarted_ = false;
  bool failed_ = false;
  std::vector<std::int16_t> beep_;
  std::optional<Clock::time_point> closeDue_;
};

}  // namespace tyx::window
