#pragma once
// The logo and the three menu items on the graphics screen.
#include <array>
#include <string_view>

#include "machine/graphics_screen.h"

namespace tyx {

// The menu's four lines under the logo, top to bottom.
inline constexpr std::array<std::string_view, 4> kMenuLines = {
    "      Choose:",
    "   [A] :  Apply",
    "   [B] :  Info",
    "   [Q] :  Quit",
};

// Draws the logo and the menu items without clearing the screen first.
void DrawMenuScreen(GraphicsScreen& screen);

}  // namespace tyx
