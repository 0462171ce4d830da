#pragma once
// The terminal host: shows the program in the terminal it runs in (a local
// terminal, tmux, an SSH session) and reads its keys there. It uses the
// controlling terminal (/dev/tty) even when standard input and output are
// redirected, and leaves the terminal as it found it on every end.
#include <chrono>
#include <memory>

#include "host_shared/line/line_engine.h"
#include "host_shared/line/session_limits.h"
#include "machine/host.h"

namespace tyx {

enum class TerminalColours {
  Automatic,   // 24-bit when COLORTERM says truecolor or 24bit, else 16
  Ansi16,      // the 16 ANSI colours, mapped by meaning
  TrueColour,  // the exact palette as 24-bit colours
};

// True when a controlling terminal can be opened.
bool TerminalAvailable();

// The process's standard output is the terminal the host shows: then the
// program's last words belong on the console.
bool StandardOutputIsTheTerminal();

// Throws HostUnavailable, saying why, when there is no usable terminal. A
// terminal that takes nothing for `stalledLine` (a stalled SSH link) ends
// the program as a hang-up does, and so does a person who types nothing
// for `limits.idleLimitMs` while the program waits for a key (an SSH
// caller who went away), after a notice on the bottom row.
std::unique_ptr<Host> CreateTerminalHost(TerminalColours colours,
                                         std::chrono::milliseconds stalledLine = kStalledLineBound,
                                         LimitSettings limits = {});

}  // namespace tyx
