#pragma once
// SIGHUP, SIGTERM and SIGINT end the program as closing the window does.
// SDL's wait for events cannot watch a descriptor of ours, so the handlers
// only write a byte to a pipe; a thread of ours, blocked on it, puts an
// SDL_QUIT into SDL's queue, which wakes the wait. Signals the caller chose
// to ignore (nohup) stay ignored. SDL's own handlers must be off
// (SDL_HINT_NO_SIGNAL_HANDLERS).
#include <signal.h>

#include <array>
#include <thread>

namespace tyx::window {

class EndSignals {
 public:
  EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;
  // Puts the previous handlers back and stops the thread.
  ~EndSignals();

 private:
  static constexpr std::array<int, 3> kSignals = {SIGHUP, SIGTERM, SIGINT};

  int pipe_[2] = {-1, -1};
  std::thread relay_;
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> installed_{};
};

}  // namespace tyx::window
