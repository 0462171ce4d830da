#include "host_shared/picture/monitor_look.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host_shared/picture/picture_presenter.h"
#include "machine/palette.h"

namespace tyx::picture {
namespace {

using Pixels = std::vector<std::uint32_t>;

IndexedFrame Filled(int width, int height, std::uint8_t colour) {
  return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, colour)};
}

IndexedFrame Noise(int width, int height) {
  IndexedFrame frame = Filled(width, height, 0);
  std::uint32_t state = 12345;
  for (std::uint8_t& pixel : frame.pixels) {
    state = state * 1103515245u + 12345u;
    pixel = static_cast<std::uint8_t>((state >> 16) % 16);
  }
  return frame;
}

Pixels Monitor(const IndexedFrame& frame, Size size, const std::array<std::uint32_t, 16>& palette = kVgaPalette) {
  Pixels out(static_cast<std::size_t>(size.width) * size.height);
  MonitorScaler(palette).Scale(frame, size, out.data(), static_cast<std::size_t>(size.width));
  return out;
}

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

TEST(MonitorLook, ShowsFromThreeOutputRowsPerSourceRow) {
  const struct {
    Size source;
    Size output;
    bool fits;
  } cases[] = {
      {{640, 480}, {1280, 960}, false},   // the window's default: sharp
      {{640, 480}, {1440, 1080}, false},  // fullscreen on 1080p
      {{640, 480}, {1920, 1440}, true},
      {{640, 400}, {1440, 1080}, false},  // 2.7 rows per row
      {{640, 400}, {1600, 1200}, true},
      {{640, 400}, {2880, 2160}, true},
      {{0, 0}, {2880, 2160}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MonitorLookFits(c.source, c.output), c.fits) << c.source.height << " in " << c.output.height;
  }
}

TEST(MonitorLook, LinesAreBrightestAlongTheirMiddleAndFainterTowardsTheirEdges) {
  // A flat colour at 5x: the middle output row of each line is the colour
  // itself, its edges darker, never brighter; along a row nothing changes
  // (a flat area has no glow).
  const std::uint32_t colour = kVgaPalette[9];
  const Pixels out = Monitor(Filled(64, 48, 9), {320, 240});
  for (int line = 1; line < 47; ++line) {
    const auto at = [&](int row) { return out[static_cast<std::size_t>(line * 5 + row) * 320 + 100]; };
    EXPECT_EQ(at(2), colour) << line;
    EXPECT_EQ(at(0), at(4));  // symmetric
    EXPECT_EQ(at(1), at(3));
    for (const int shift : {0, 8, 16}) {  // light blue: every channel lit
      EXPECT_LT(Channel(at(0), shift), Channel(at(1), shift)) << line;
      EXPECT_LT(Channel(at(1), shift), Channel(at(2), shift)) << line;
      // Faint: the edge keeps most of the light.
      EXPECT_GE(Channel(at(0), shift) * 10, Channel(colour, shift) * 7) << line;
    }
    for (int x = 0; x < 320; ++x) EXPECT_EQ(out[static_cast<std::size_t>(line * 5 + 2) * 320 + x], colour);
  }
}

TEST(MonitorLook, BrightPixelsGlowOntoDarkOnesBesideThemAndIntoTheGapBetweenLines) {
  // One white pixel on black at 5x: light around it, none far from it.
  IndexedFrame frame = Filled(32, 24, 0);
  frame.pixels[10 * 32 + 16] = 15;
  const Size size{160, 120};
  const Pixels out = Monitor(frame, size);
  const auto at = [&](int x, int y) { return out[static_cast<std::size_t>(y) * size.width + x]; };
  const int middle = 10 * 5 + 2;  // the lit line's middle row
  EXPECT_EQ(at(16 * 5 + 2, middle), kVgaPalette[15]);
  EXPECT_GT(Channel(at(16 * 5 - 1, middle), 8), 0);  // just left of the pixel
  EXPECT_GT(Channel(at(16 * 5 + 5, middle), 8), 0);  // just right of it
  EXPECT_EQ(at(16 * 5 - 10, middle), 0u);            // two source pixels away
  EXPECT_GT(Channel(at(16 * 5 + 2, 10 * 5 - 1), 8), 0);  // the line above, next to the gap
  EXPECT_EQ(at(16 * 5 + 2, 10 * 5 - 5), 0u);             // its far edge
}

TEST(MonitorLook, ChangedRowsRedoneAloneGiveWhatTheWholePictureGives) {
  for (const Size size : {Size{1920, 1440}, Size{2000, 1500}, Size{2880, 2160}}) {
    IndexedFrame frame = Noise(640, 480);
    Pixels out = Monitor(frame, size);
    MonitorScaler scaler;
    scaler.Scale(frame, size, out.data(), static_cast<std::size_t>(size.width));
    for (int y = 200; y <= 204; ++y) {
      for (int x = 0; x < 640; ++x) frame.pixels[static_cast<std::size_t>(y) * 640 + x] ^= 0x05;
    }
    const PictureScaler::Rows rows =
        scaler.ScaleRows(frame, size, out.data(), static_cast<std::size_t>(size.width), 200, 204);
    EXPECT_EQ(out, Monitor(frame, size)) << size.width;
    // The rows of source rows 200..204 and the gaps they spill into.
    EXPECT_LT(rows.first, 200 * size.height / 480) << size.width;
    EXPECT_GT(rows.end, 205 * size.height / 480) << size.width;
    EXPECT_LE(rows.end - rows.first, 7 * size.height / 480) << size.width;
  }
}

TEST(MonitorLook, APaletteInAnotherByteOrderGivesTheSamePixelsInThatOrder) {
  const auto swap = [](std::uint32_t v) {
    return 0xFF000000u | (v & 0x00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  };
  std::array<std::uint32_t, 16> swapped{};
  for (std::size_t i = 0; i < swapped.size(); ++i) swapped[i] = swap(kVgaPalette[i]);
  const IndexedFrame frame = Noise(640, 400);
  const Size size{1600, 1200};
  const Pixels plain = Monitor(frame, size);
  const Pixels ordered = Monitor(frame, size, swapped);
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(ordered[i], swap(plain[i])) << i;
}

// A surface of plain memory.
class MemorySurface : public PictureSurface {
 public:
  explicit MemorySurface(Size size) : size_(size), pixels(static_cast<std::size_t>(size.width) * size.height) {}
  Pixels Begin(Rect area, bool) override {
    return {pixels.data() + static_cast<std::size_t>(area.y) * size_.width + area.x,
            static_cast<std::size_t>(size_.width)};
  }
  void End(Rect, int, int) override {}
  Size size_;
  std::vector<std::uint32_t> pixels;
};

TEST(MonitorLook, ThePresenterShowsItWhereItFitsAndTheSharpPictureBelow) {
  Machine machine;
  machine.text.At(5, 5).ch = 'A';
  machine.text.At(5, 5).attribute = 0x1E;
  machine.Touch();
  const IndexedFrame frame = RenderFrame(machine);
  for (const Size size : {Size{1280, 960}, Size{1600, 1200}}) {
    MemorySurface surface(size);
    PicturePresenter presenter;
    presenter.SetLook(Look::Monitor);
    presenter.Present(machine, {}, FitPicture(size), surface);
    Pixels want(surface.pixels.size());
    if (MonitorLookFits({frame.width, frame.height}, size)) {
      want = Monitor(frame, size);
    } else {
      PictureScaler().Scale(frame, size, want.data(), static_cast<std::size_t>(size.width));
    }
    EXPECT_EQ(surface.pixels, want) << size.width;

    // Back to sharp: drawn again though the machine did not change.
    presenter.SetLook(Look::Sharp);
    EXPECT_TRUE(presenter.Present(machine, {}, FitPicture(size), surface).whole);
    PictureScaler().Scale(frame, size, want.data(), static_cast<std::size_t>(size.width));
    EXPECT_EQ(surface.pixels, want) << size.width;
  }
}

}  // namespace
}  // namespace tyx::picture
