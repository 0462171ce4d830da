/*
 * Turns the machine's current picture into one colour number per pixel. In graphics mode the pixel
 * plane is copied whole; in a text mode each cell's character is looked up in that mode's font and
 * painted in the cell's two colours, with the cursor laid over last. The frame's size is set
 * before RenderText runs, because RenderText works out each pixel's place from frame.width.
 */
#include "machine/frame.h"

#include <algorithm>

#include "machine/fonts.h"

namespace tyx {

int GlyphHeight(VideoMode mode) { return mode == VideoMode::Text80x25 ? 16 : 8; }

namespace {

const std::uint8_t* GlyphRows(VideoMode mode, std::uint8_t code) {
  return mode == VideoMode::Text80x25 ? kGlyphs8x16[code].data() : kGlyphs8x8[code].data();
}

void RenderText(const Machine& machine, const FrameOptions& options, IndexedFrame& frame) {
  const TextScreen& text = machine.text;
  const int glyphHeight = GlyphHeight(machine.mode);
  for (int row = 0; row < text.Rows(); ++row) {
    for (int column = 0; column < text.Columns(); ++column) {
      const TextCell cell = text.At(column, row);
      const std::uint8_t foreground = cell.attribute & 0x0F;
      const std::uint8_t background = (cell.attribute >> 4) & 0x07;
      // Bit 7 is the blink flag, so the background has only colours 0 to 7. In the off phase the
      // glyph bits count as 0 and the whole cell shows its background.
      const bool hidden = (cell.attribute & 0x80) != 0 && !options.blinkVisible;
      const std::uint8_t* glyph = GlyphRows(machine.mode, cell.ch);
      for (int y = 0; y < glyphHeight; ++y) {
        std::uint8_t* out = &frame.pixels[static_cast<std::size_t>(row * glyphHeight + y) * frame.width + column * 8];
        const std::uint8_t bits = hidden ? 0 : glyph[y];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
      }
    }
  }
  if (options.showCursor && text.cursorRow < text.Rows()) {
    // The adapter's default underline cursor: scan lines 13-14 of a 16-line
    // cell, 6-7 of an 8-line cell.
    const std::uint8_t colour = text.At(text.cursorColumn, text.cursorRow).attribute & 0x0F;
    const int firstLine = glyphHeight == 16 ? 13 : 6;
    for (int y = firstLine; y < firstLine + 2; ++y) {
      std::uint8_t* out =
          &frame.pixels[static_cast<std::size_t>(text.cursorRow * glyphHeight + y) * frame.width + text.cursorColumn * 8];
      std::fill(out, out + 8, colour);
    }
  }
}

}  // namespace

void RenderFrame(const Machine& machine, const FrameOptions& options, IndexedFrame& frame) {
  if (machine.InGraphics()) {
    frame.width = kGraphicsWidth;
    frame.height = kGraphicsHeight;
    frame.pixels = machine.pixels.Pixels();
    return;
  }
  frame.width = kTextColumns * 8;
  frame.height = machine.text.Rows() * GlyphHeight(machine.mode);
  // A reused frame keeps old pixels here; RenderText then overwrites them all.
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
  RenderText(machine, options, frame);
}

IndexedFrame RenderFrame(const Machine& machine, const FrameOptions& options) {
  IndexedFrame frame;
  RenderFrame(machine, options, frame);
  return frame;
}

}  // namespace tyx
