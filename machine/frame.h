#pragma once
// The picture the adapter outputs for the machine's current mode, as colour
// numbers: 640x480 in graphics, 640x400 in the text modes (80x50 cells of
// 8x8 glyphs, or 80x25 cells of 8x16 glyphs).
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace tyx {

struct IndexedFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major colour numbers 0-15
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct FrameOptions {
  bool blinkVisible = true;  // phase of blinking characters
  bool showCursor = false;   // the underline cursor in text modes
};

// Cell height in pixels of the glyphs of a text mode.
int GlyphHeight(VideoMode mode);

void RenderFrame(const Machine& machine, const FrameOptions& options, IndexedFrame& frame);
IndexedFrame RenderFrame(const Machine& machine, const FrameOptions& options = {});

}  // namespace tyx
