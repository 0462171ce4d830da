#pragma once
// The terminal host: shows the program in the terminal it runs in (a local
// terminal, tmux, an SSH session) and reads its keys there. It uses the
// controlling terminal (/dev/tty) even when standard input and output are
// redirected, and leaves the terminal as it found it on every end.
#include <memory>

#include "machine/host.h"

namespace tyx {

enum class TerminalColours {
  Automatic,   // 24-bit when COLORTERM says truecolor or 24bit, else 16
  Ansi16,      // the 16 ANSI colours, mapped by meaning
  TrueColour,  // the exact palette as 24-bit colours
};

// True when a controlling terminal can be opened.
bool TerminalAvailable();

// Throws HostUnavailable, saying why, when there is no usable terminal.
std::unique_ptr<Host> CreateTerminalHost(TerminalColours colours);

}  // namespace tyx
