#pragma once
// The PC's character pictures. Each glyph is a column of pixel rows, one byte
// a row, bit 7 the leftmost of the eight pixels. The tables are made at build
// time from the PC fonts on the build machine (see tools/glyph_generator.cpp)
// and indexed by code page 437 code.
#include <array>
#include <cstdint>

namespace tyx {

// The 8x8 set: the 80x50 text mode and the graphics screen.
extern const std::array<std::array<std::uint8_t, 8>, 256> kGlyphs8x8;

// The 8x16 set: the 80x25 text mode.
extern const std::array<std::array<std::uint8_t, 16>, 256> kGlyphs8x16;

// The glyph the graphics screen's default font draws for `code`: the 8x8 one,
// except that zero ('0', code 48) is drawn as the letter O (code 79).
const std::array<std::uint8_t, 8>& GraphicsGlyph(std::uint8_t code);

}  // namespace tyx
