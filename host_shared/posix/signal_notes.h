#pragma once
// The signals a host lives with. Their handlers only note the signal and
// write a byte to a pipe that every wait of the host watches; the work
// happens in the wait.
#include <signal.h>

#include <array>
#include <cstddef>

namespace tyx {

// What was noted since the last look.
struct NotedSignals {
  bool hangUp = false;     // SIGHUP, SIGTERM: end as Ctrl-Break does
  bool interrupt = false;  // SIGINT from outside: a Ctrl-Break
  bool resized = false;    // SIGWINCH
  bool suspend = false;    // SIGTSTP
  bool continued = false;  // SIGCONT
};

struct SignalNotesSettings {
  // Also note SIGWINCH, SIGTSTP and SIGCONT: a terminal of the user's own.
  bool jobControl = false;
  // Ignore SIGPIPE, so that a closed line shows as EPIPE from a write.
  bool brokenPipeAsError = false;
};

// Notes SIGHUP, SIGTERM and SIGINT (and what the settings add) from
// construction until destruction or Release; what the caller chose to
// ignore (nohup, a shell without job control, a board) stays ignored. One
// at a time per process.
class SignalNotes {
 public:
  // Throws HostUnavailable when the wake pipe cannot be made.
  explicit SignalNotes(SignalNotesSettings settings = {});
  ~SignalNotes();
  SignalNotes(const SignalNotes&) = delete;
  SignalNotes& operator=(const SignalNotes&) = delete;

  // Readable whenever a signal was noted.
  int WakeFd() const { return wakeFds_[0]; }
  // Empties the wake pipe.
  void DrainWake();
  // The signals noted since the last call, forgotten now; a hang-up is
  // never forgotten.
  NotedSignals Take();
  bool HangUpNoted() const;

  // Gives the signals back to their previous handlers for good.
  void Release() { Uninstall(); }

  // Stops the process as a terminal stop would and returns once it is
  // continued; the SIGCONT of that return is not noted.
  void StopProcess();

 private:
  void Install();
  void Uninstall();
  std::size_t NotedCount() const;

  SignalNotesSettings settings_;
  int wakeFds_[2] = {-1, -1};
  std::array<struct sigaction, 6> previous_{};
  struct sigaction previousPipe_ {};
  bool installed_ = false;
};

}  // namespace tyx
