#pragma once
// A VGA monitor's look, computed in software so that every host shows the
// same pixels: each source row is a beam's line, brightest along its middle
// and fainter towards its edges (scanlines), and light spills softly from
// bright pixels onto darker ones beside them and into the gap between lines
// (a glow). It needs room: at least three output rows per source row.
// Below that the picture stays sharp. Integer arithmetic only, so native
// and WebAssembly builds give the same bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/picture_scaler.h"
#include "machine/frame.h"
#include "machine/palette.h"

namespace tyx::picture {

// How the picture looks: sharp pixels (the default), or a monitor's.
enum class Look { Sharp, Monitor };

// Whether the monitor look has room to show in `output`: three output rows
// per source row or more.
inline constexpr int kMonitorLookMinimumScale = 3;
bool MonitorLookFits(Size source, Size output);

// Scales palette-indexed frames with the monitor look, as PictureScaler
// does with the sharp one: across each row as the sharp scaler does, with
// the glow added along the row, then down by the beam's profile. Works in
// any byte order of the palette, channel by channel, keeping the top byte.
class MonitorScaler {
 public:
  explicit MonitorScaler(const std::array<std::uint32_t, 16>& palette = kVgaPalette) : palette_(palette) {}
  void SetPalette(const std::array<std::uint32_t, 16>& palette) { palette_ = palette; }

  void Scale(const IndexedFrame& frame, Size output, std::uint32_t* out, std::size_t pitch);
  // Writes every output row that source rows firstRow..lastRow light (their
  // own and the spill into their neighbours' gaps), returned as [first, end).
  PictureScaler::Rows ScaleRows(const IndexedFrame& frame, Size output, std::uint32_t* out, std::size_t pitch,
                                int firstRow, int lastRow);

 private:
  // One output row: the source row it lies in, lit by `beam`/256, and the
  // neighbour whose light spills into it by `spill`/256.
  struct RowTap {
    int row = 0;
    int neighbour = 0;
    int beam = 256;
    int spill = 0;
  };

  // Source row `row` across, glow added; kept for the next rows.
  const std::uint32_t* GlowingRow(const IndexedFrame& frame, int row);

  std::array<std::uint32_t, 16> palette_;
  Size source_;
  Size output_;
  std::vector<AxisTap> columns_;
  std::vector<RowTap> rows_;
  int glowRadius_ = 1;
  // The last three glowing rows (a row and its two neighbours).
  struct Cached {
    int row = -1;
    std::uint64_t used = 0;
    std::vector<std::uint32_t> pixels;
  };
  std::array<Cached, 3> cache_;
  std::uint64_t uses_ = 0;
  std::vector<std::uint32_t> sharp_;
  std::array<std::vector<int>, 3> blur_;  // a channel, and its two blurred passes
};

}  // namespace tyx::picture
