#pragma once
// Puts a terminal or a line back when the process dies of a crash signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT), which cannot wait for
// the host's own restore: what to put back is prepared beforehand, where a
// signal handler may use it. Then the signal does what it did before.
#include <termios.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tyx {

struct CrashUndo {
  int ttyFd = -1;                 // where the bytes go and the modes are set
  std::string_view bytes;         // written first; up to 256 are kept
  std::optional<termios> modes;   // the terminal's modes as found
  std::vector<int> flagsOf;       // descriptors (two at most) whose status
                                  // flags are put back as found at Install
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
  // Gives the crash signals back to their previous handlers.
  void Uninstall();
  // While armed a crash restores; disarmed while the terminal or line is
  // as it was found.
  void Arm(bool armed);

 private:
  bool installed_ = false;
};

}  // namespace tyx
