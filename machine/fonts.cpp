/*
 * Swaps the index before the lookup, so callers get a reference into kGlyphs8x8 itself.
 */
#include "machine/fonts.h"

namespace tyx {

const std::array<std::uint8_t, 8>& GraphicsGlyph(std::uint8_t code) {
  constexpr std::uint8_t kZero = '0';
  constexpr std::uint8_t kLetterO = 'O';
  return kGlyphs8x8[code == kZero ? kLetterO : code];
}

}  // namespace tyx
