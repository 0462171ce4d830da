#include "host_shared/picture/picture_scaler.h"

#include <algorithm>
#include <cstring>

#include "machine/palette.h"

namespace tyx::picture {

std::vector<AxisTap> ScaleAxis(int source, int output) {
  std::vector<AxisTap> taps(static_cast<std::size_t>(std::max(output, 0)));
  if (source <= 0 || output <= 0) return taps;
  for (int i = 0; i < output; ++i) taps[static_cast<std::size_t>(i)] = ScaleAxisAt(source, output, i);
  return taps;
}

AxisTap ScaleAxisAt(int source, int output, int i) {
  const long long s = source;
  const long long d = output;
  AxisTap tap;
  if (d < s) {
    tap.first = tap.second = static_cast<int>(((2 * i + 1) * s) / (2 * d));
    return tap;
  }
  // In units where one source pixel is d long, output pixel i covers
  // [i*s, (i+1)*s): at most two source pixels, as s <= d.
  const long long first = i * s / d;
  const long long spill = (i + 1) * s - (first + 1) * d;  // the part beyond the first pixel's edge
  long long weight = spill > 0 ? (spill * 256 + s / 2) / s : 0;
  tap.first = static_cast<int>(first);
  tap.second = tap.first;
  if (weight >= 256) {
    tap.first = tap.second = static_cast<int>(first + 1);
    weight = 0;
  } else if (weight > 0) {
    tap.second = static_cast<int>(first + 1);
  }
  tap.weight = static_cast<int>(weight);
  return tap;
}

std::uint32_t BlendColours(std::uint32_t a, std::uint32_t b, int weight) {
  // A colour blended with itself is itself: (c*256 + 128) >> 8 == c. Most
  // edges of a picture lie between pixels of one colour, so this saves most
  // of the work (the first whole picture on a page runs before the browser
  // has optimised the module).
  if (weight == 0 || a == b) return a;
  std::uint32_t result = a & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t ca = (a >> shift) & 0xFF;
    const std::uint32_t cb = (b >> shift) & 0xFF;
    const std::uint32_t mixed = (ca * static_cast<std::uint32_t>(256 - weight) + cb * static_cast<std::uint32_t>(weight) + 128) >> 8;
    result |= mixed << shift;
  }
  return result;
}

void ScaleRowAcross(const std::uint8_t* pixels, const std::vector<AxisTap>& columns,
                    const std::array<std::uint32_t, 16>& palette, std::uint32_t* out) {
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const AxisTap& tap = columns[x];
    const std::uint32_t colour = palette[pixels[tap.first] & 0x0F];
    out[x] = tap.weight == 0 ? colour : BlendColours(colour, palette[pixels[tap.second] & 0x0F], tap.weight);
  }
}

namespace {

// Two rows of the frame are the same, compared eight bytes at a time. Most
// rows of a picture repeat their neighbour (blank lines, a glyph's straight
// strokes), and a repeated row is scaled once; with baseline-compiled code
// at a page's start that is most of the scaling saved.
bool SameRows(const IndexedFrame& frame, int a, int b) {
  if (a == b) return true;
  const auto width = static_cast<std::size_t>(frame.width);
  const std::uint8_t* first = frame.pixels.data() + static_cast<std::size_t>(a) * width;
  const std::uint8_t* second = frame.pixels.data() + static_cast<std::size_t>(b) * width;
  std::size_t i = 0;
  for (; i + 8 <= width; i += 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, first + i, 8);
    std::memcpy(&y, second + i, 8);
    if (x != y) return false;
  }
  for (; i < width; ++i) {
    if (first[i] != second[i]) return false;
  }
  return true;
}

}  // namespace

const std::uint32_t* PictureScaler::ScaledRow(const IndexedFrame& frame, int sourceRow, int keepRow) {
  for (int slot = 0; slot < 2; ++slot) {
    if (bufferedRow_[slot] >= 0 && SameRows(frame, bufferedRow_[slot], sourceRow)) {
      bufferedRow_[slot] = sourceRow;  // the same pixels, so the same scaled row
      return rowBuffers_[slot].data();
    }
  }
  const int slot = bufferedRow_[0] == keepRow ? 1 : 0;
  std::vector<std::uint32_t>& buffer = rowBuffers_[slot];
  buffer.resize(columns_.size());
  ScaleRowAcross(frame.pixels.data() + static_cast<std::size_t>(sourceRow) * frame.width, columns_, palette_,
                 buffer.data());
  bufferedRow_[slot] = sourceRow;
  return buffer.data();
}

void PictureScaler::Scale(const IndexedFrame& frame, Size output, std::uint32_t* out, std::size_t pitch) {
  ScaleRows(frame, output, out, pitch, 0, frame.height - 1);
}

PictureScaler::Rows PictureScaler::ScaleRows(const IndexedFrame& frame, Size output, std::uint32_t* out,
                                             std::size_t pitch, int firstRow, int lastRow) {
  if (output.width <= 0 || output.height <= 0 || frame.width <= 0 || frame.height <= 0) return {};
  const Size source{frame.width, frame.height};
  if (!(source == source_ && output == output_)) {
    columns_ = ScaleAxis(source.width, output.width);
    rows_ = ScaleAxis(source.height, output.height);
    source_ = source;
    output_ = output;
  }
  // The frame may have changed since the last call.
  bufferedRow_[0] = bufferedRow_[1] = -1;
  const std::size_t rowBytes = static_cast<std::size_t>(output.width) * sizeof(std::uint32_t);
  Rows written{output.height, 0};
  for (int y = 0; y < output.height; ++y) {
    const AxisTap& tap = rows_[static_cast<std::size_t>(y)];
    if (tap.second < firstRow) continue;
    if (tap.first > lastRow) break;
    written.first = std::min(written.first, y);
    written.end = y + 1;
    std::uint32_t* target = out + static_cast<std::size_t>(y) * pitch;
    const std::uint32_t* upper = ScaledRow(frame, tap.first, -1);
    // A row blended with an equal one is itself.
    if (tap.weight == 0 || SameRows(frame, tap.first, tap.second)) {
      std::memcpy(target, upper, rowBytes);
      continue;
    }
    const std::uint32_t* lower = ScaledRow(frame, tap.second, tap.first);
    for (int x = 0; x < output.width; ++x) target[x] = BlendColours(upper[x], lower[x], tap.weight);
  }
  if (written.end == 0) written.first = 0;
  return written;
}

}  // namespace tyx::picture
