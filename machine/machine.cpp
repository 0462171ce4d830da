/*
 * Blanks, fills and scrolls the text cells, fills the pixel plane and hands out key codes one at a
 * time. Cells lie row after row, so one row is kTextColumns neighbouring elements.
 */
#include "machine/machine.h"

#include <algorithm>

namespace tyx {

TextScreen::TextScreen() { Reset(25, kNormalAttribute); }

void TextScreen::Reset(int rows, std::uint8_t attribute) {
  rows_ = rows;
  cells_.assign(static_cast<std::size_t>(rows) * kTextColumns, TextCell{' ', attribute});
  cursorColumn = 0;
  cursorRow = 0;
}

void TextScreen::Fill(TextCell cell) { std::fill(cells_.begin(), cells_.end(), cell); }

void TextScreen::ScrollUp(std::uint8_t blankAttribute) {
  // Moves front to back, so no cell is overwritten before it has been copied up.
  std::move(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kTextColumns, cells_.end(), TextCell{' ', blankAttribute});
}

PixelPlane::PixelPlane() : pixels_(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight, 0) {}

void PixelPlane::Fill(std::uint8_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

std::uint8_t Keyboard::TakeCode() {
  if (pending_) {
    const std::uint8_t code = *pending_;
    pending_.reset();
    return code;
  }
  // F1 takes two calls: 0 now, with 59 left pending, then 59. A plain key leaves nothing pending.
  const KeyPress key = queue_.front();
  queue_.pop_front();
  pending_ = key.scanCode;
  return key.code;
}

}  // namespace tyx
