/*
 * Checks the 8x8 and 8x16 glyph tables, which are indexed by character code and hold one byte per
 * pixel row, for blank, solid and joining shapes, and checks which glyph GraphicsGlyph picks for
 * each code.
 */
#include "machine/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace tyx {
namespace {

// Templated on the row count so that one helper serves glyphs of both heights.
template <std::size_t N>
bool IsBlank(const std::array<std::uint8_t, N>& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(Glyphs, FullBlockFillsTheWholeCell) {
  for (const std::uint8_t row : kGlyphs8x8[219]) EXPECT_EQ(row, 0xFF);
  for (const std::uint8_t row : kGlyphs8x16[219]) EXPECT_EQ(row, 0xFF);
}

TEST(Glyphs, LinesReachTheCellEdgesSoNeighboursJoin) {
  // Vertical line: the same columns lit in the top and the bottom row.
  const auto& vertical8 = kGlyphs8x8[179];
  // Without this check two blank rows would pass the comparison of top and bottom below.
  EXPECT_NE(vertical8.front(), 0);
  EXPECT_EQ(vertical8.front(), vertical8.back());
  const auto& vertical16 = kGlyphs8x16[179];
  EXPECT_NE(vertical16.front(), 0);
  EXPECT_EQ(vertical16.front(), vertical16.back());
  // Horizontal line: some row lit across all eight pixels.
  EXPECT_NE(std::count(kGlyphs8x8[196].begin(), kGlyphs8x8[196].end(), 0xFF), 0);
  EXPECT_NE(std::count(kGlyphs8x16[196].begin(), kGlyphs8x16[196].end(), 0xFF), 0);
}

TEST(Glyphs, BlankAndDrawnCodes) {
  for (const int code : {0, 32, 255}) {
    EXPECT_TRUE(IsBlank(kGlyphs8x8[code])) << "code " << code;
    EXPECT_TRUE(IsBlank(kGlyphs8x16[code])) << "code " << code;
  }
  for (const int code : {1, int{'A'}, int{'0'}, int{'O'}, 127, 225}) {
    EXPECT_FALSE(IsBlank(kGlyphs8x8[code])) << "code " << code;
    EXPECT_FALSE(IsBlank(kGlyphs8x16[code])) << "code " << code;
  }
}

TEST(Glyphs, GraphicsFontDrawsZeroAsLetterO) {
  ASSERT_NE(kGlyphs8x8['0'], kGlyphs8x8['O']);
  // Addresses are compared, not contents, so GraphicsGlyph must return a reference into the table
  // itself; a copy with equal rows would fail.
  EXPECT_EQ(&GraphicsGlyph('0'), &kGlyphs8x8['O']);
  for (int code = 0; code < 256; ++code) {
    if (code == '0') continue;
    EXPECT_EQ(&GraphicsGlyph(static_cast<std::uint8_t>(code)), &kGlyphs8x8[code]) << "code " << code;
  }
}

}  // namespace
}  // namespace tyx
