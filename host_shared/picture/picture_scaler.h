#pragma once
// The sharp scaler: the adapter's palette-indexed picture enlarged into the
// 4:3 area a host shows it in. Pure arithmetic, so it is tested without a
// display and the end-to-end tests can compute the picture a host must show.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host_shared/picture/picture_fit.h"
#include "machine/frame.h"
#include "machine/palette.h"

namespace tyx::picture {

// One output pixel of one axis: it shows source pixel `first`, blended with
// its neighbour `second` by weight/256. weight is 0 where the output pixel
// lies wholly inside one source pixel.
struct AxisTap {
  int first = 0;
  int second = 0;
  int weight = 0;  // 0..255
  bool operator==(const AxisTap&) const = default;
};

// The scaler's mapping of one axis from `source` to `output` pixels.
//
// Enlarging, it is an exact integer pre-scale followed by an area-weighted
// final step: output pixel d covers [d*S/D, (d+1)*S/D) of the source; it
// shows the one source pixel it lies in, or, when a source edge runs through
// it, the two neighbours weighted by how much of it each covers (rounded to
// 1/256). An integer scale therefore repeats every source pixel exactly,
// and a fractional one (400 rows into 960) blurs each edge over at most one
// output pixel: glyph edges stay crisp and no row is doubled while its
// neighbour is not. Shrinking (a window smaller than the picture) samples
// the source pixel under each output pixel's centre.
std::vector<AxisTap> ScaleAxis(int source, int output);
// The same for output pixel i alone (0 <= i < output).
AxisTap ScaleAxisAt(int source, int output, int i);

// Scales palette-indexed frames into 0xRRGGBB pixels, blending the VGA
// palette's colours per channel: first along each row, then between rows,
// each step rounding (a*(256-w) + b*w + 128) / 256. Keeps its tables and
// row buffers between calls.
//
// A host whose pixels want another byte order gives the palette in that
// order (with its top byte, say an opaque alpha): the channels are blended
// one by one wherever they lie, so the result is the same pixels in its
// order, with no pass over them afterwards.
class PictureScaler {
 public:
  explicit PictureScaler(const std::array<std::uint32_t, 16>& palette = kVgaPalette) : palette_(palette) {}
  void SetPalette(const std::array<std::uint32_t, 16>& palette) { palette_ = palette; }
  // Writes output.width x output.height pixels to `out`, row after row,
  // `pitch` pixels apart.
  void Scale(const IndexedFrame& frame, Size output, std::uint32_t* out, std::size_t pitch);

  // Writes only the output rows that show source rows firstRow..lastRow
  // (after a change there), and returns them as [first, end).
  struct Rows {
    int first = 0;
    int end = 0;
  };
  Rows ScaleRows(const IndexedFrame& frame, Size output, std::uint32_t* out, std::size_t pitch, int firstRow,
                 int lastRow);

 private:
  // Source row `sourceRow` scaled along the row, from one of two buffers;
  // the buffer holding `keepRow` is not reused.
  const std::uint32_t* ScaledRow(const IndexedFrame& frame, int sourceRow, int keepRow);

  std::array<std::uint32_t, 16> palette_;
  Size source_;
  Size output_;
  std::vector<AxisTap> columns_;
  std::vector<AxisTap> rows_;
  std::vector<std::uint32_t> rowBuffers_[2];
  int bufferedRow_[2] = {-1, -1};
};

// One row of palette indices scaled along the row: output pixel x shows
// pixels[columns[x].first], blended with its neighbour by the tap's weight.
void ScaleRowAcross(const std::uint8_t* pixels, const std::vector<AxisTap>& columns,
                    const std::array<std::uint32_t, 16>& palette, std::uint32_t* out);

// Blends two 0xRRGGBB colours per channel: (a*(256-w) + b*w + 128) / 256.
// The top byte is a's.
std::uint32_t BlendColours(std::uint32_t a, std::uint32_t b, int weight);

}  // namespace tyx::picture
