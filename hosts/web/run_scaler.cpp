#include "hosts/web/run_scaler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host_shared/picture/picture_scaler.h"

namespace tyx::web {

namespace {

using picture::AxisTap;
using picture::BlendColours;

// The runs of one row of the picture inside the window, their ends counted
// from the window's left edge.
class RowRuns {
 public:
  RowRuns(const std::uint16_t* runs, int left, int width) : run_(runs), left_(left), width_(width) {
    while (EndOf(*run_) <= left_) ++run_;
  }
  int Colour() const { return ColourOf(run_[0]); }
  int End() const { return std::min(EndOf(*run_) - left_, width_); }
  // The colour after this run's end (only before the window's right edge).
  int NextColour() const { return ColourOf(run_[1]); }
  void Next() { ++run_; }

 private:
  static int ColourOf(std::uint16_t run) { return run >> RunPicture::kEndBits; }
  static int EndOf(std::uint16_t run) { return run & ((1 << RunPicture::kEndBits) - 1); }
  const std::uint16_t* run_;
  int left_;
  int width_;
};

// The mapping across, by source pixel: starts[s] is the first output pixel
// whose source pixel is s or beyond; across[s] the weight of the output
// pixel that the edge before source pixel s runs through (0: none does).
struct Across {
  std::vector<int> starts;
  std::vector<int> across;
};

Across AcrossOf(int source, int output) {
  Across mapping{std::vector<int>(static_cast<std::size_t>(source) + 1, output),
                 std::vector<int>(static_cast<std::size_t>(source) + 1, 0)};
  // The taps' first pixels only grow from left to right.
  for (int x = 0, next = 0; x < output; ++x) {
    const AxisTap tap = picture::ScaleAxisAt(source, output, x);
    for (; next <= tap.first; ++next) mapping.starts[static_cast<std::size_t>(next)] = x;
    if (tap.weight > 0) mapping.across[static_cast<std::size_t>(tap.second)] = tap.weight;
  }
  return mapping;
}

// Two rows scaled across and blended by `weight` (one row: the same twice,
// weight 0), written to `out`. Each is constant between its runs' edges,
// and so is the blend between the edges of either; an output pixel that
// an edge runs through blends the colours on both sides first.
void DrawRow(RowRuns upper, RowRuns lower, int weight, const Across& mapping, int width,
             const std::array<std::uint32_t, 16>& palette, std::uint32_t* out) {
  for (int from = 0;;) {
    const int edge = std::min(upper.End(), lower.End());
    const int to = mapping.starts[static_cast<std::size_t>(edge)];
    const std::uint32_t a = palette[upper.Colour()];
    const std::uint32_t b = palette[lower.Colour()];
    if (to > from) {
      const std::uint32_t colour = BlendColours(a, b, weight);
      const int across = edge < width ? mapping.across[static_cast<std::size_t>(edge)] : 0;
      if (across > 0) {
        std::fill(out + from, out + to - 1, colour);
        const std::uint32_t nextA = upper.End() == edge ? palette[upper.NextColour()] : a;
        const std::uint32_t nextB = lower.End() == edge ? palette[lower.NextColour()] : b;
        out[to - 1] = BlendColours(BlendColours(a, nextA, across), BlendColours(b, nextB, across), weight);
      } else {
        std::fill(out + from, out + to, colour);
      }
      from = to;
    }
    if (edge >= width) return;
    if (upper.End() == edge) upper.Next();
    if (lower.End() == edge) lower.Next();
  }
}

}  // namespace

void ScaleRuns(const RunPicture& source, picture::Rect window, picture::Size output,
               const std::array<std::uint32_t, 16>& palette, std::uint32_t* out, std::size_t pitch) {
  if (output.width <= 0 || output.height <= 0 || window.width <= 0 || window.height <= 0) return;
  const Across mapping = AcrossOf(window.width, output.width);
  const auto runsOf = [&](int row) { return RowRuns(source.runs + source.rowStarts[row], window.x, window.width); };
  // A row showing one different row alone is written once and copied where
  // it comes again; a blend of two lies on one edge between rows, and so
  // comes once.
  std::vector<const std::uint32_t*> writtenAlone(static_cast<std::size_t>(source.height), nullptr);
  const std::size_t rowBytes = static_cast<std::size_t>(output.width) * sizeof(std::uint32_t);
  for (int y = 0; y < output.height; ++y) {
    std::uint32_t* target = out + static_cast<std::size_t>(y) * pitch;
    const AxisTap tap = picture::ScaleAxisAt(window.height, output.height, y);
    const int upper = source.order[window.y + tap.first];
    const int lower = source.order[window.y + tap.second];
    if (tap.weight > 0 && upper != lower) {
      DrawRow(runsOf(upper), runsOf(lower), tap.weight, mapping, window.width, palette, target);
      continue;
    }
    const std::uint32_t*& written = writtenAlone[static_cast<std::size_t>(upper)];
    if (written) {
      std::memcpy(target, written, rowBytes);
    } else {
      DrawRow(runsOf(upper), runsOf(upper), 0, mapping, window.width, palette, target);
      written = target;
    }
  }
}

}  // namespace tyx::web
