#pragma once
// Puts a terminal or a line back when the process ends without the host's
// own restore: a signal whose default ends the process (SIGSEGV, SIGABRT,
// SIGQUIT, SIGUSR1, SIGXCPU ...; the host notes SIGHUP, SIGTERM and SIGINT
// itself) or an exit that skips Finish. What to put back is prepared
// beforehand, where a signal handler may use it; then the signal does what
// it did before. (A file-size limit is no crash: the platform takes it as a
// failed write, see file_size_limit.h.)
#include <termios.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tyx {

struct CrashUndo {
  int bytesFd = -1;               // where the bytes go
  std::string_view bytes;         // written first; up to 256 are kept
  int modesFd = -1;               // the terminal whose modes are set
  std::optional<termios> modes;   // its modes as found
  std::vector<int> flagsOf;       // descriptors (two at most) whose status
                                  // flags are put back as found at Install
  int noDelayFd = -1;             // a TCP socket whose TCP_NODELAY is put
  int noDelay = -1;               // back to this (as found), when >= 0
};

// One at a time per process.
class CrashRestore {
 public:
  CrashRestore() = default;
  ~CrashRestore() { Uninstall(); }
  CrashRestore(const CrashRestore&) = delete;
  CrashRestore& operator=(const CrashRestore&) = delete;

  // Installs the handlers with what to put back, unarmed.
  void Install(const CrashUndo& undo);
  // Gives the signals back to their previous handlers.
  void Uninstall();
  // While armed a crash or an exit restores; disarmed while the terminal or
  // line is as it was found.
  void Arm(bool armed);

  // The signals whose default ends the process that a crash restore takes.
  static const std::vector<int>& Signals();

 private:
  bool installed_ = false;
};

}  // namespace tyx
