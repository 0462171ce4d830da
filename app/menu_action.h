#pragma once
// What one key read by the main menu does.
#include <cstdint>

namespace tyx {

enum class MenuAction { Redraw, Apply, Info, Quit };

// a/A apply, b/B info, q/Q quit; any other code (the 0 of an extended key
// included) only redraws the menu.
constexpr MenuAction MenuActionFor(std::uint8_t key) {
  switch (key) {
    case 'a':
    case 'A':
      return MenuAction::Apply;
    case 'b':
    case 'B':
      return MenuAction::Info;
    case 'q':
    case 'Q':
      return MenuAction::Quit;
    default:
      return MenuAction::Redraw;
  }
}

}  // namespace tyx
