#pragma once
// A terminal without an alternate screen keeps the program's screen when it
// ends: the picture as the program left it, and the cursor where the shell
// goes on. Plain logic on the terminal screen, for any host whose terminal
// keeps it.
#include <string>

#include "host_shared/terminal/terminal_painter.h"
#include "host_shared/terminal/terminal_screen.h"
#include "machine/machine.h"

namespace tyx {

struct FinalPicture {
  std::string bytes;       // the last changes and the cursor's move
  bool lineShown = false;  // the line that ended the program stands right above the cursor
};

FinalPicture LeaveFinalPicture(TerminalScreen& screen, const Machine& machine, const std::string& lastLine);

// A line of code page 437 text in the terminal's own glyphs; line-drawing
// characters of the alternate set as ASCII look-alikes.
std::string TerminalText(const PainterOptions& painter, const std::string& cp437);

}  // namespace tyx
