#include "hosts/web/run_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host_shared/picture/picture_scaler.h"
#include "hosts/web/canvas_surface.h"
#include "machine/frame.h"

namespace tyx::web {
namespace {

// A frame as runs, each different row once.
struct Runs {
  explicit Runs(const IndexedFrame& frame) {
    std::map<std::vector<std::uint16_t>, std::uint16_t> seen;
    for (int y = 0; y < frame.height; ++y) {
      std::vector<std::uint16_t> row;
      for (int x = 0; x < frame.width;) {
        const std::uint8_t colour = frame.At(x, y);
        while (x < frame.width && frame.At(x, y) == colour) ++x;
        row.push_back(static_cast<std::uint16_t>(colour << RunPicture::kEndBits | x));
      }
      const auto [at, added] = seen.emplace(row, static_cast<std::uint16_t>(rowStarts.size()));
      if (added) {
        rowStarts.push_back(static_cast<std::uint16_t>(runs.size()));
        runs.insert(runs.end(), row.begin(), row.end());
      }
      order.push_back(at->second);
    }
    picture = {frame.width, frame.height, runs.data(), rowStarts.data(), order.data()};
  }
  std::vector<std::uint16_t> runs, rowStarts, order;
  RunPicture picture;
};

IndexedFrame FrameOf(const std::vector<std::string>& rows) {
  IndexedFrame frame{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
  for (const std::string& row : rows) {
    for (const char c : row) frame.pixels.push_back(static_cast<std::uint8_t>(c >= 'a' ? c - 'a' + 10 : c - '0'));
  }
  return frame;
}

IndexedFrame Crop(const IndexedFrame& frame, picture::Rect window) {
  IndexedFrame out{window.width, window.height, {}};
  for (int y = window.y; y < window.y + window.height; ++y) {
    for (int x = window.x; x < window.x + window.width; ++x) out.pixels.push_back(frame.At(x, y));
  }
  return out;
}

// Every pixel ScaleRuns writes, against the sharp scaler's, in a pitch
// wider than the rows (what lies beside them stays untouched).
void ExpectSameAsTheScaler(const IndexedFrame& frame, picture::Rect window, picture::Size output) {
  const Runs runs(frame);
  const std::size_t pitch = static_cast<std::size_t>(output.width) + 3;
  std::vector<std::uint32_t> expected(pitch * output.height, 0x12345678u);
  std::vector<std::uint32_t> drawn = expected;
  picture::PictureScaler(kCanvasPalette).Scale(Crop(frame, window), output, expected.data(), pitch);
  ScaleRuns(runs.picture, window, output, kCanvasPalette, drawn.data(), pitch);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] != expected[i]) {
      ADD_FAILURE() << window.width << "x" << window.height << " at " << window.x << "," << window.y << " into "
                    << output.width << "x" << output.height << ": pixel " << i % pitch << "," << i / pitch
                    << " is " << std::hex << drawn[i] << ", the scaler's " << expected[i];
      return;
    }
  }
}

TEST(RunScaler, WritesTheSharpScalersPixelsAtEverySize) {
  // Runs of one pixel and long ones, colours side by side, rows that repeat
  // next to each other and apart, a row of one run.
  const IndexedFrame frame = FrameOf({
      "000000000000000000000000",
      "0cc00c0c0cc000999900ff00",
      "0cc00c0c0cc000999900ff00",
      "01234567890abcdef0123456",
      "000000000000000000000000",
      "ffffffffffffffffffffffff",
      "0cc00c0c0cc000999900ff00",
      "c0c0c0c0c0c0c0c0c0c0c0c0",
      "000000000000900000000000",
      "000000000000000000000000",
  });
  for (int height : {1, 5, 10, 17, 23, 30, 41}) {
    for (int width = 1; width <= 100; ++width) {
      ExpectSameAsTheScaler(frame, {0, 0, frame.width, frame.height}, {width, height});
    }
  }
  // Windows onto it, as the zoomed page's.
  for (const picture::Rect window : {picture::Rect{3, 1, 8, 4}, picture::Rect{16, 5, 8, 5}, picture::Rect{1, 0, 1, 10}}) {
    for (const picture::Size output : {picture::Size{8, 4}, picture::Size{31, 13}, picture::Size{97, 60}, picture::Size{5, 3}}) {
      ExpectSameAsTheScaler(frame, window, output);
    }
  }
}

TEST(RunScaler, AnEdgeThatRoundsToTheNextPixelShowsItAlone) {
  // 640 pixels across into widths where an edge lies 1/640 short of an
  // output pixel's end: its weight rounds to 256, and the scaler shows the
  // next source pixel alone there.
  std::string stripes;
  for (int x = 0; x < 640; ++x) stripes += "0c9f"[x % 4];
  const IndexedFrame frame = FrameOf({stripes, std::string(640, '0'), stripes});
  int rounded = 0;
  for (int width = 641; width <= 1400; ++width) {
    const std::vector<picture::AxisTap> taps = picture::ScaleAxis(640, width);
    for (int x = 0; x < width; ++x) rounded += taps[static_cast<std::size_t>(x)].first != x * 640 / width;
    ExpectSameAsTheScaler(frame, {0, 0, 640, 3}, {width, 5});
  }
  EXPECT_GT(rounded, 0) << "no width rounds an edge to the next pixel";
}

}  // namespace
}  // namespace tyx::web
