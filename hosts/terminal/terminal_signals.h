#pragma once
// The signals the terminal host lives with. Their handlers only note the
// signal and write a byte to a pipe that every wait of the host watches;
// the work happens in the wait. A crash, which cannot wait, restores the
// terminal from bytes prepared beforehand.
#include <signal.h>
#include <termios.h>

#include <array>
#include <string_view>

namespace tyx {

// What was noted since the last look.
struct NotedSignals {
  bool hangUp = false;     // SIGHUP, SIGTERM: end as Ctrl-Break does
  bool interrupt = false;  // SIGINT from outside: a Ctrl-Break
  bool resized = false;    // SIGWINCH
  bool suspend = false;    // SIGTSTP
  bool continued = false;  // SIGCONT
};

// Notes SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGTSTP and SIGCONT from
// construction until destruction; what the caller chose to ignore (nohup, a
// shell without job control) stays ignored. One at a time per process.
class TerminalSignals {
 public:
  // Throws HostUnavailable when the wake pipe cannot be made.
  TerminalSignals();
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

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

  int wakeFds_[2] = {-1, -1};
  std::array<struct sigaction, 6> previous_{};
  bool installed_ = false;
};

// Puts the terminal back when the process dies of a crash signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT): writes prepared bytes and
// restores its modes, then lets the signal do what it did before. One at a
// time per process.
class CrashRestore {
 public:
  CrashRestore() = default;
  ~CrashRestore() { Uninstall(); }
  CrashRestore(const CrashRestore&) = delete;
  CrashRestore& operator=(const CrashRestore&) = delete;

  // Installs the handlers with what to restore: bytes (up to 256 are kept)
  // written to ttyFd, and modes set on it.
  void Install(int ttyFd, const termios& modes, std::string_view bytes);
  void Uninstall();
  // While armed a crash restores; disarmed while the terminal is the shell's.
  void Arm(bool armed);

 private:
  bool installed_ = false;
};

}  // namespace tyx
