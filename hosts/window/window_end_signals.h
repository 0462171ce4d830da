#pragma once
// The signals of a window host, as every host takes them: SIGHUP and
// SIGTERM end the program as closing the window does, SIGINT is a
// Ctrl-Break. SignalNotes notes them; SDL's wait for events cannot watch its
// wake descriptor, so a thread of ours, blocked on it, puts an event into
// SDL's queue, which wakes the wait. Signals the caller chose to ignore
// (nohup) stay ignored. SDL's own handlers must be off
// (SDL_HINT_NO_SIGNAL_HANDLERS).
#include <thread>

#include "host_shared/posix/signal_notes.h"

namespace tyx::window {

class EndSignals {
 public:
  // Throws HostUnavailable when its pipes cannot be made.
  EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;
  // Puts the previous handlers back and stops the thread.
  ~EndSignals();

  // The signals noted since the last call.
  NotedSignals Take() { return notes_.Take(); }

 private:
  SignalNotes notes_;
  int stop_[2] = {-1, -1};
  std::thread relay_;
};

}  // namespace tyx::window
