#pragma once
// Every end of the program travels as a ProgramExit to the one place that
// lets the host finish before the process ends (see app/main.cpp).
#include <string>

namespace tyx {

inline constexpr int kExitQuit = 0;
inline constexpr int kExitGraphicsError = 1;
inline constexpr int kExitUsage = 64;         // a wrong option or key script
inline constexpr int kExitOutputFailed = 74;  // the program's own output (help, a snapshot) could not be written
inline constexpr int kExitScriptEnded = 124;  // the headless key script ran out
inline constexpr int kExitBreak = 255;        // Ctrl-Break

struct ProgramExit {
  int code = 0;
  std::string lastLine;  // the line that ended the program, without its line end
};

}  // namespace tyx
