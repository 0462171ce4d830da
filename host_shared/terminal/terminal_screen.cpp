/*
 * Turns the machine's picture into terminal bytes: an update composes a view, lays it onto a grid
 * of cells, adds the notice row if there is one, and has the painter append the output. The
 * version, mode and cursor state of the last paint are remembered, so an update with nothing new
 * returns early; invalidating clears the version to defeat that test.
 */
#include "host_shared/terminal/terminal_screen.h"

#include <algorithm>

namespace tyx {

TerminalScreen::TerminalScreen(int columns, int rows, PainterOptions options)
    : columns_(columns), rows_(rows), painter_(std::move(options)) {}

void TerminalScreen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  Invalidate();
}

void TerminalScreen::Invalidate() {
  painter_.Invalidate();
  shownVersion_.reset();
}

void TerminalScreen::SetNotice(const std::string& text, TermCell colours) {
  if (text == notice_ && colours == noticeColours_) return;
  notice_ = text;
  noticeColours_ = colours;
  noticeChanged_ = true;
}

void TerminalScreen::Update(const Machine& machine, bool waitingForKey, std::string& out) {
  const bool showCursor = waitingForKey && !machine.InGraphics();
  if (!noticeChanged_ && shownVersion_ == machine.pictureVersion && shownMode_ == machine.mode &&
      shownWaiting_ == showCursor) {
    return;
  }
  if (shownMode_ != machine.mode) layout_.Forget();
  ComposeView(machine, showCursor, view_);
  // A terminal of one row keeps it for the picture, so no notice shows there.
  const bool notice = !notice_.empty() && rows_ > 1;
  layout_.Lay(view_, columns_, notice ? rows_ - 1 : rows_, frame_);
  if (notice) {
    // The picture's rows, then the notice's row below them.
    frame_.rows = rows_;
    frame_.cells.resize(static_cast<std::size_t>(columns_) * rows_, noticeColours_);
    // At 80 columns at most 79 bytes of the notice are used, yet the loop fills all 80 cells in
    // its colours.
    const int length = std::min<int>(static_cast<int>(notice_.size()), columns_ - 1);
    for (int column = 0; column < columns_; ++column) {
      TermCell cell = noticeColours_;
      if (column < length) cell.ch = static_cast<std::uint8_t>(notice_[static_cast<std::size_t>(column)]);
      frame_.At(column, rows_ - 1) = cell;
    }
  }
  painter_.Paint(frame_, out);
  shownVersion_ = machine.pictureVersion;
  shownMode_ = machine.mode;
  shownWaiting_ = showCursor;
  noticeChanged_ = false;
}

}  // namespace tyx
