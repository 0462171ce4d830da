#include "host_shared/picture/monitor_look.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tyx::picture {

namespace {

// The beam's edge is this much darker than its middle, in 256ths: faint
// scanlines, as on a VGA monitor (whose lines nearly touch).
constexpr int kScanlineDim = 90;
// At the very edge of a line, this much of the neighbouring line's light
// spills in, in 256ths.
constexpr int kGapSpill = 48;
// A pixel darker than its neighbourhood takes this much of the difference,
// in 256ths: the glow of bright pixels on dark ones beside them.
constexpr int kGlow = 96;

// out[x] is the rounded mean of in[x-radius .. x+radius], the pixels beyond
// the row taken as black (the bars).
void BoxMean(const std::vector<int>& in, std::vector<int>& out, int radius) {
  const int count = static_cast<int>(in.size());
  const int width = 2 * radius + 1;
  out.resize(in.size());
  long long sum = 0;
  for (int i = 0; i < std::min(radius, count); ++i) sum += in[static_cast<std::size_t>(i)];
  for (int x = 0; x < count; ++x) {
    if (x + radius < count) sum += in[static_cast<std::size_t>(x + radius)];
    if (x - radius - 1 >= 0) sum -= in[static_cast<std::size_t>(x - radius - 1)];
    out[static_cast<std::size_t>(x)] = static_cast<int>((sum + width / 2) / width);
  }
}

}  // namespace

bool MonitorLookFits(Size source, Size output) {
  return source.height > 0 && source.width > 0 && output.width >= source.width &&
         output.height >= kMonitorLookMinimumScale * source.height;
}

const std::uint32_t* MonitorScaler::GlowingRow(const IndexedFrame& frame, int row) {
  ++uses_;
  for (Cached& cached : cache_) {
    if (cached.row == row) {
      cached.used = uses_;
      return cached.pixels.data();
    }
  }
  Cached& slot = *std::min_element(cache_.begin(), cache_.end(),
                                   [](const Cached& a, const Cached& b) { return a.used < b.used; });
  const std::size_t width = columns_.size();
  sharp_.resize(width);
  ScaleRowAcross(frame.pixels.data() + static_cast<std::size_t>(row) * frame.width, columns_, palette_, sharp_.data());
  slot.pixels.resize(width);
  for (std::size_t x = 0; x < width; ++x) slot.pixels[x] = sharp_[x] & 0xFF000000u;
  std::vector<int>& channel = blur_[0];
  channel.resize(width);
  for (int shift = 0; shift <= 16; shift += 8) {
    for (std::size_t x = 0; x < width; ++x) channel[x] = static_cast<int>((sharp_[x] >> shift) & 0xFF);
    // Two box passes: a triangle as wide as one source pixel on each side.
    BoxMean(channel, blur_[1], glowRadius_);
    BoxMean(blur_[1], blur_[2], glowRadius_);
    for (std::size_t x = 0; x < width; ++x) {
      const int own = channel[x];
      const int lift = std::max(0, blur_[2][x] - own);
      const int value = own + ((lift * kGlow + 128) >> 8);
      slot.pixels[x] |= static_cast<std::uint32_t>(value) << shift;
    }
  }
  slot.row = row;
  slot.used = uses_;
  return slot.pixels.data();
}

void MonitorScaler::Scale(const IndexedFrame& frame, Size output, std::uint32_t* out, std::size_t pitch) {
  ScaleRows(frame, output, out, pitch, 0, frame.height - 1);
}

PictureScaler::Rows MonitorScaler::ScaleRows(const IndexedFrame& frame, Size output, std::uint32_t* out,
                                             std::size_t pitch, int firstRow, int lastRow) {
  if (output.width <= 0 || output.height <= 0 || frame.width <= 0 || frame.height <= 0) return {};
  const Size source{frame.width, frame.height};
  if (!(source == source_ && output == output_)) {
    columns_ = ScaleAxis(source.width, output.width);
    glowRadius_ = std::max(1, output.width / source.width / 2);
    rows_.assign(static_cast<std::size_t>(output.height), RowTap{});
    for (int y = 0; y < output.height; ++y) {
      // Where the output row's middle lies in its source row, in 256ths, rounded.
      const long long position = ((2LL * y + 1) * source.height * 256 + output.height) / (2LL * output.height);
      RowTap& tap = rows_[static_cast<std::size_t>(y)];
      tap.row = std::min(static_cast<int>(position >> 8), source.height - 1);
      const int within = static_cast<int>(position & 255);
      const int offCentre = std::abs(within - 128);  // 0 (the beam's middle) .. 128 (its edge)
      const int square = offCentre * offCentre;      // .. 16384
      tap.beam = 256 - (square * kScanlineDim + 8192) / 16384;
      tap.spill = (square * kGapSpill + 8192) / 16384;
      tap.neighbour = within < 128 ? tap.row - 1 : tap.row + 1;
      if (tap.spill == 0 || tap.neighbour < 0 || tap.neighbour >= source.height) {
        tap.neighbour = tap.row;
        tap.spill = 0;
      }
    }
    source_ = source;
    output_ = output;
  }
  // The frame may have changed since the last call.
  for (Cached& cached : cache_) cached.row = -1;
  PictureScaler::Rows written{output.height, 0};
  const auto lit = [&](int row) { return row >= firstRow && row <= lastRow; };
  for (int y = 0; y < output.height; ++y) {
    const RowTap& tap = rows_[static_cast<std::size_t>(y)];
    if (!lit(tap.row) && !(tap.spill > 0 && lit(tap.neighbour))) continue;
    written.first = std::min(written.first, y);
    written.end = y + 1;
    std::uint32_t* target = out + static_cast<std::size_t>(y) * pitch;
    const std::uint32_t* own = GlowingRow(frame, tap.row);
    if (tap.beam == 256 && tap.spill == 0) {
      std::memcpy(target, own, static_cast<std::size_t>(output.width) * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* spilled = tap.spill > 0 ? GlowingRow(frame, tap.neighbour) : own;
    for (int x = 0; x < output.width; ++x) {
      const std::uint32_t a = own[x];
      const std::uint32_t b = spilled[x];
      std::uint32_t pixel = a & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int value = (static_cast<int>((a >> shift) & 0xFF) * tap.beam +
                           static_cast<int>((b >> shift) & 0xFF) * tap.spill + 128) >>
                          8;
        pixel |= static_cast<std::uint32_t>(std::min(value, 255)) << shift;
      }
      target[x] = pixel;
    }
  }
  if (written.end == 0) written.first = 0;
  return written;
}

}  // namespace tyx::picture
