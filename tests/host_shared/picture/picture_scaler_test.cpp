#include "host_shared/picture/picture_scaler.h"

#include <gtest/gtest.h>

#include <array>

#include <cstdlib>
#include <vector>

#include "machine/palette.h"

namespace tyx::picture {
namespace {

TEST(WindowPicture, EveryDrawableGetsACentred4To3Picture) {
  const struct {
    Size drawable;
    Rect picture;
  } cases[] = {
      {{1280, 960}, {0, 0, 1280, 960}},
      {{640, 480}, {0, 0, 640, 480}},
      {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
      {{3840, 2160}, {480, 0, 2880, 2160}},
      {{1280, 1024}, {0, 32, 1280, 960}},  // bars above and below
      {{641, 480}, {0, 0, 640, 480}},
      {{1000, 1000}, {0, 125, 1000, 750}},
      {{0, 0}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitPicture(c.drawable), c.picture) << c.drawable.width << "x" << c.drawable.height;
  }
}

TEST(WindowPicture, TheWindowStartsAtTwiceTheScreenOrTheLargestThatFits) {
  const struct {
    Size desktop;
    Size window;
  } cases[] = {
      {{1600, 1200}, {1280, 960}},
      {{1920, 1080}, {1280, 960}},
      {{1366, 768}, {960, 720}},  // 720 rows leave room for the title bar
      {{1280, 800}, {1000, 750}},
      {{800, 600}, {736, 552}},
      {{640, 480}, {640, 480}},  // never below the screen's own size
      {{320, 200}, {640, 480}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultWindowSize(c.desktop), c.window) << c.desktop.width << "x" << c.desktop.height;
  }
}

TEST(WindowPicture, OnAScaledDesktopTheWindowTakesWholeMultiplesOfTheScreen) {
  const struct {
    Size desktop;
    double scale;
    Size window;
  } cases[] = {
      {{3840, 2160}, 2.0, {2560, 1920}},  // 192 dpi: 4x, as 2x at 96 dpi
      {{3840, 2160}, 1.0, {1280, 960}},
      {{2560, 1440}, 1.5, {1280, 960}},   // 144 dpi: 3x leaves no room for a title bar...
      {{2880, 1800}, 1.5, {1920, 1440}},  // ...here it does
      {{2560, 1440}, 2.0, {1280, 960}},  // 4x and 3x too big, 2x fits
      {{1920, 1080}, 1.25, {1280, 960}},  // 2.5: 2x
      {{1366, 768}, 2.0, {960, 720}},  // nothing from 2x up fits: as at scale 1
      {{1920, 1080}, 0.5, {1280, 960}},  // below 1: as at scale 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultWindowSize(c.desktop, c.scale), c.window) << c.desktop.width << "x" << c.desktop.height << " at "
                                                               << c.scale;
  }
}

TEST(WindowPicture, IntegerScalingTakesTheLargestWholeMultipleThatFits) {
  const struct {
    Size drawable;
    Size source;
    Rect area;
  } cases[] = {
      {{1280, 960}, {640, 480}, {0, 0, 1280, 960}},
      {{1600, 1000}, {640, 480}, {160, 20, 1280, 960}},
      {{1280, 960}, {640, 400}, {0, 80, 1280, 800}},  // text keeps its 16:10
      {{1920, 1080}, {640, 400}, {320, 140, 1280, 800}},
      {{3840, 2160}, {640, 480}, {640, 120, 2560, 1920}},
      {{800, 600}, {640, 480}, {80, 60, 640, 480}},
      {{600, 450}, {640, 480}, {0, 0, 600, 450}},  // not even 1x: the sharp fit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitPicture(c.drawable, Scaling::Integer, c.source), c.area) << c.drawable.width << "x" << c.drawable.height;
    EXPECT_EQ(FitPicture(c.drawable, Scaling::Sharp, c.source), FitPicture(c.drawable));
  }
}

TEST(WindowPicture, IntegerScalesRepeatEveryPixelExactly) {
  for (const auto& [source, factor] : {std::pair{480, 2}, std::pair{640, 2}, std::pair{640, 3}, std::pair{400, 1}}) {
    const std::vector<AxisTap> taps = ScaleAxis(source, source * factor);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(source * factor));
    for (int d = 0; d < source * factor; ++d) {
      EXPECT_EQ(taps[d], (AxisTap{d / factor, d / factor, 0})) << source << "x" << factor << " at " << d;
    }
  }
}

TEST(WindowPicture, AFractionalScaleBlendsOnlyAtEdgesByCoverage) {
  // 400 text rows into 960: each source row covers 2.4 output rows.
  const std::vector<AxisTap> taps = ScaleAxis(400, 960);
  const std::vector<AxisTap> start = {{0, 0, 0}, {0, 0, 0}, {0, 1, 154}, {1, 1, 0}, {1, 2, 51}, {2, 2, 0}};
  EXPECT_EQ(std::vector<AxisTap>(taps.begin(), taps.begin() + 6), start);

  std::vector<int> share(400, 0);  // each source row's coverage in 1/256 output rows
  int blended = 0;
  for (const AxisTap& tap : taps) {
    ASSERT_TRUE(tap.second == tap.first || (tap.second == tap.first + 1 && tap.weight > 0)) << tap.first;
    share[tap.first] += 256 - tap.weight;
    share[tap.second] += tap.weight;
    if (tap.weight) ++blended;
  }
  // An edge blurs only when it falls inside an output row: not at every 5th.
  EXPECT_EQ(blended, 399 - 79);
  for (int row = 0; row < 400; ++row) EXPECT_NEAR(share[row], 2.4 * 256, 1.0) << row;
}

TEST(WindowPicture, ShrinkingSamplesThePixelUnderEachCentre) {
  const std::vector<AxisTap> taps = ScaleAxis(640, 320);
  for (int d = 0; d < 320; ++d) EXPECT_EQ(taps[d], (AxisTap{2 * d + 1, 2 * d + 1, 0}));
}

TEST(WindowPicture, ColoursBlendPerChannelRounded) {
  EXPECT_EQ(BlendColours(0x123456, 0xFFFFFF, 0), 0x123456u);
  EXPECT_EQ(BlendColours(0x000000, 0xFFFFFF, 128), 0x808080u);
  EXPECT_EQ(BlendColours(0x0000AA, 0xAA0000, 64), 0x2B0080u);
  EXPECT_EQ(BlendColours(0x5555FF, 0x000000, 154), 0x222266u);
}

TEST(WindowPicture, AColourBlendedWithItselfIsWhatTheRoundedFormulaGives) {
  // The blend skips the arithmetic for equal colours: the formula must agree
  // for every channel value and weight.
  for (std::uint32_t channel = 0; channel < 256; ++channel) {
    for (int weight = 1; weight < 256; ++weight) {
      const std::uint32_t formula =
          (channel * static_cast<std::uint32_t>(256 - weight) + channel * static_cast<std::uint32_t>(weight) + 128) >> 8;
      ASSERT_EQ(formula, channel) << channel << " " << weight;
    }
    const std::uint32_t colour = channel << 16 | (255 - channel) << 8 | (channel * 7 & 0xFF);
    EXPECT_EQ(BlendColours(colour, colour, 77), colour);
  }
}

// A frame whose every pixel has its own colour pattern.
IndexedFrame PatternFrame(int width, int height) {
  IndexedFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) frame.pixels[static_cast<std::size_t>(y) * width + x] = (x * 7 + y * 3 + x * y) % 16;
  }
  return frame;
}

TEST(WindowPicture, RepeatedRowsScaleAsTheFormulaSaysWhereverTheyLie) {
  // Runs of equal rows (blank lines, straight strokes), rows that differ in
  // their last pixels only, and single odd rows, against the taps and blends
  // computed pixel by pixel.
  IndexedFrame frame{640, 480, std::vector<std::uint8_t>(640u * 480u, 0)};
  for (int y = 0; y < 480; ++y) {
    std::uint8_t* row = frame.pixels.data() + static_cast<std::size_t>(y) * 640;
    if (y % 37 == 5) std::fill(row + 100, row + 300, static_cast<std::uint8_t>(y % 15 + 1));
    if (y % 53 == 7) row[639] = 9;
    if (y >= 200 && y < 240) row[y] = 12;
  }
  for (const Size size : {Size{1024, 768}, Size{1280, 960}, Size{500, 375}}) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) * size.height);
    PictureScaler().Scale(frame, size, out.data(), static_cast<std::size_t>(size.width));
    const std::vector<AxisTap> columns = ScaleAxis(640, size.width);
    const std::vector<AxisTap> rows = ScaleAxis(480, size.height);
    const auto scaled = [&](int sourceRow, const AxisTap& column) {
      const std::uint8_t* row = frame.pixels.data() + static_cast<std::size_t>(sourceRow) * 640;
      return BlendColours(kVgaPalette[row[column.first]], kVgaPalette[row[column.second]], column.weight);
    };
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const AxisTap& row = rows[static_cast<std::size_t>(y)];
        const AxisTap& column = columns[static_cast<std::size_t>(x)];
        const std::uint32_t want = BlendColours(scaled(row.first, column), scaled(row.second, column), row.weight);
        ASSERT_EQ(out[static_cast<std::size_t>(y) * size.width + x], want) << size.width << " " << x << "," << y;
      }
    }
  }
}

TEST(WindowPicture, APaletteInAnotherByteOrderGivesTheSamePixelsInThatOrder) {
  // Red and blue swapped, an opaque top byte: as a canvas wants them.
  const auto swap = [](std::uint32_t v) {
    return 0xFF000000u | (v & 0x00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  };
  std::array<std::uint32_t, 16> swapped{};
  for (std::size_t i = 0; i < swapped.size(); ++i) swapped[i] = swap(kVgaPalette[i]);
  const IndexedFrame frame = PatternFrame(640, 400);
  for (const Size size : {Size{1024, 768}, Size{853, 640}, Size{300, 225}}) {
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(size.width) * size.height);
    std::vector<std::uint32_t> ordered(plain.size());
    PictureScaler().Scale(frame, size, plain.data(), static_cast<std::size_t>(size.width));
    PictureScaler(swapped).Scale(frame, size, ordered.data(), static_cast<std::size_t>(size.width));
    for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(ordered[i], swap(plain[i])) << size.width << " " << i;
  }
}

TEST(WindowPicture, TheGraphicsScreenDoublesPixelForPixel) {
  const IndexedFrame frame = PatternFrame(640, 480);
  std::vector<std::uint32_t> out(1280 * 960);
  PictureScaler scaler;
  scaler.Scale(frame, {1280, 960}, out.data(), 1280);
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 1280; ++x) {
      ASSERT_EQ(out[y * 1280 + x], kVgaPalette[frame.At(x / 2, y / 2)]) << x << "," << y;
    }
  }
}

TEST(WindowPicture, TextRowsBlendBetweenNeighboursAndOnlyChangedRowsAreRedone) {
  IndexedFrame frame = PatternFrame(640, 400);
  const std::size_t pitch = 1300;  // wider than the picture: rows are placed by the pitch
  std::vector<std::uint32_t> out(pitch * 960, 0xDEADBEEF);
  PictureScaler scaler;
  scaler.Scale(frame, {1280, 960}, out.data(), pitch);
  // Output row 2 is 154/256 of source row 1 over source row 0; row 3 is row 1.
  for (int x = 0; x < 1280; ++x) {
    const std::uint32_t upper = kVgaPalette[frame.At(x / 2, 0)];
    const std::uint32_t lower = kVgaPalette[frame.At(x / 2, 1)];
    ASSERT_EQ(out[2 * pitch + x], BlendColours(upper, lower, 154)) << x;
    ASSERT_EQ(out[3 * pitch + x], lower) << x;
  }
  EXPECT_EQ(out[1280], 0xDEADBEEFu);  // beyond the row: untouched

  // Change source row 37 and redo only it: the same as scaling it all again.
  for (int x = 100; x < 108; ++x) frame.pixels[37 * 640 + x] ^= 0x0F;
  const auto rows = scaler.ScaleRows(frame, {1280, 960}, out.data(), pitch, 37, 37);
  std::vector<std::uint32_t> whole(pitch * 960, 0xDEADBEEF);
  PictureScaler().Scale(frame, {1280, 960}, whole.data(), pitch);
  EXPECT_EQ(out, whole);
  // Source row 37 covers output rows 88.8 to 91.2.
  EXPECT_EQ(rows.first, 88);
  EXPECT_EQ(rows.end, 92);
}

}  // namespace
}  // namespace tyx::picture
