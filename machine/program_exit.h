#pragma once
// Every exit code of the program, and the one way every end travels: as a
// ProgramExit to the one place that lets the host finish before the process
// ends (RunToEnd in machine/program_end.h). Hosts never throw it: they report
// a HostEnd from a wait, and the console ends the program with ExitFor.
#include <string>

namespace tyx {

inline constexpr int kExitQuit = 0;
inline constexpr int kExitGraphicsError = 1;
inline constexpr int kExitUsage = 64;           // a wrong option or key script; a host that cannot run
inline constexpr int kExitInternalError = 70;   // an unexpected exception
inline constexpr int kExitOutputFailed = 74;    // the program's own output (help, a snapshot) could not be written
inline constexpr int kExitSnapshotFailed = kExitOutputFailed;
inline constexpr int kExitScriptEnded = 124;    // the headless key script ran out
inline constexpr int kExitBreak = 255;          // Ctrl-Break, and every way the person goes

struct ProgramExit {
  int code = 0;
  std::string lastLine;  // the line that ended the program, without its line end
};

// Why a host ends the program. A Ctrl-Break (the key, or SIGINT in every
// host) is no end here: it goes into the keyboard, and the console acts on
// it at its next key read or output.
enum class HostEnd {
  NotEnded,  // the program goes on (not "None": X11 makes that a macro)
  Gone,          // the person has gone: a hang-up, a closed window, SIGHUP or SIGTERM, a line that took nothing
  KeysRanOut,    // a key script ran out while the program waited for a key
  OutputFailed,  // the host's own output (a snapshot) could not be written; the line says why
  CannotShow,    // the host can no longer show the program (a window that cannot be drawn in); the line says why
};

// The exit of a host's end: Gone as a Ctrl-Break (255, "^C"), KeysRanOut
// 124 with no line, OutputFailed 74 and CannotShow 64 with `line`.
ProgramExit ExitFor(HostEnd end, const std::string& line = {});

}  // namespace tyx
