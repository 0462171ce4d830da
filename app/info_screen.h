#pragma once
// The submission instructions page: twelve lines at x = 70 in LightBlue.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "machine/console.h"
#include "machine/graphics_screen.h"

namespace tyx {

struct InfoLine {
  int y = 0;
  std::string text;
};

// The dial-up number's width in the layout: shorter numbers are padded with
// spaces, longer ones cut, so " WHQ" keeps its place.
inline constexpr std::size_t kBbsNumberWidth = 15;

// The page with the three contact values fixed at build time.
std::array<InfoLine, 12> InfoLines(std::string_view bbsNumber, std::string_view contact1Email,
                                   std::string_view contact2Email);

// Shows the page on the open graphics screen until a key is read; returns
// with the screen cleared. An extended key's second code stays for the menu.
void ShowInfoScreen(Console& console, GraphicsScreen& screen);

}  // namespace tyx
