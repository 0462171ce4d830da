/*
 * Paints the logo and, below it, the menu at fixed pixel positions. Alignment and colours are set
 * here before they are used, so nothing depends on what the previous screen left behind; the last
 * colour set, 1, stays in force afterwards.
 */
#include "app/menu_screen.h"

namespace tyx {

namespace {

// The group's logo in code page 437: twelve lines of 65 characters each;
// \xB3 is the light vertical line.
constexpr std::array<std::string_view, 12> kLogoLines = {
    "         ___________     _____________        ___________        ",
    "     ____\\      - _/__  /            /____  __\\         /____    ",
    "    _\\    \\          _\\_\\_    \xB3_____/   _/_/_     -    /    /_   ",
    "   \\\\          \xB3              \xB3                              /   ",
    "   \\\\\\         \xB3              \xB3                   \xB3         ///  ",
    "   \\\\\\\\__      \xB3         ____        ____         \xB3      __////  ",
    "         \\     \xB3          \\ \\________/ /          \xB3     /        ",
    "          \\    \xB3         __\\ z4rk^TyX /__         \xB3    /         ",
    "           \\   \xB3_________\\              /_________\xB3   /          ",
    "            \\  \xB3                                  \xB3  /           ",
    "             \\ \xB3                                  \xB3 /            ",
    "              \\\xB3                                  \xB3/             ",
};

}  // namespace

void DrawMenuScreen(GraphicsScreen& screen) {
  screen.SetTextAlignment(kAlignLeft, kAlignBottom);
  screen.SetColour(4);
  // Rows are 8 pixels apart: the first is at y = 100 and the twelfth at 188, which leaves 12
  // pixels to the menu's first line at 200.
  for (int i = 0; i < static_cast<int>(kLogoLines.size()); ++i) {
    screen.DrawText(72, 100 + 8 * i, kLogoLines[i]);
  }
  screen.SetColour(15);
  // Colour and position go with the index, so reordering kMenuLines would move the words but not
  // their colours.
  screen.DrawText(260, 200, kMenuLines[0]);
  screen.SetColour(9);
  screen.DrawText(260, 215, kMenuLines[1]);
  screen.SetColour(9);
  screen.DrawText(260, 226, kMenuLines[2]);
  screen.SetColour(1);
  screen.DrawText(260, 237, kMenuLines[3]);
}

}  // namespace tyx
