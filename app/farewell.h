#pragma once
// The farewell: the credit typed out in text mode, then a plain 80x25
// screen for the program's end.
#include "machine/console.h"
#include "machine/graphics_screen.h"

namespace tyx {

// Called with the graphics screen open; returns with it closed and the
// console in 80x25 text. Keys typed meanwhile are never read.
void RunFarewell(Console& console, GraphicsScreen& graphics);

}  // namespace tyx
