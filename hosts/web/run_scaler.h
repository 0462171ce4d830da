#pragma once
// The sharp scaler (host_shared/picture/picture_scaler.h) for a picture
// given as runs of one colour: the same pixels, drawn a run at a time
// instead of a pixel at a time, and each different output row once. The
// page's first picture uses it: it runs in code the browser has only just
// compiled, where a pass over every pixel of every row cost most of its time.
#include <array>
#include <cstddef>
#include <cstdint>

#include "host_shared/picture/picture_fit.h"

namespace tyx::web {

// A palette-indexed picture (up to 4095 pixels wide) as runs: each
// different row once, each run as one value, its colour (0-15) in the top
// four bits and where it ends (the x past its last pixel; a row's last run
// ends at the width) in the others; and the picture's rows top to bottom
// as the numbers of the different rows they show.
struct RunPicture {
  static constexpr int kEndBits = 12;
  int width = 0;
  int height = 0;
  const std::uint16_t* runs = nullptr;       // every different row's runs, one row after another
  const std::uint16_t* rowStarts = nullptr;  // where each different row's runs start in `runs`
  const std::uint16_t* order = nullptr;      // `height` row numbers
};

// Writes the pixels of `window` (a rectangle of the picture) scaled into
// output.width x output.height pixels at `out`, rows `pitch` pixels apart,
// in the palette's colours: what PictureScaler::Scale writes for those pixels.
void ScaleRuns(const RunPicture& source, picture::Rect window, picture::Size output,
               const std::array<std::uint32_t, 16>& palette, std::uint32_t* out, std::size_t pitch);

}  // namespace tyx::web
