#pragma once
// The logo and the three menu items on the graphics screen.
#include "platform/graphics_screen.h"

namespace tyx {

// Draws the logo and the menu items without clearing the screen first.
void DrawMenuScreen(GraphicsScreen& screen);

}  // namespace tyx
