/*
 * Paints only when the picture version, the video mode, the cursor's visibility or the notice
 * differs from what was last shown. Update composes the machine, lays it out, adds the notice row,
 * paints, and then records what it showed for the next comparison.
 */
#include "hosts/door/door_screen.h"

#include <algorithm>

namespace tyx {

DoorScreen::DoorScreen(int columns, int rows) : columns_(columns), rows_(rows), painter_(PlainAnsiOptions()) {}

void DoorScreen::SetNotice(const std::string& text) {
  if (text == notice_) return;
  notice_ = text;
  changed_ = true;
}

void DoorScreen::Update(const Machine& machine, bool waitingForKey, std::string& out) {
  const bool showCursor = waitingForKey && !machine.InGraphics();
  if (!changed_ && shownVersion_ == machine.pictureVersion && shownMode_ == machine.mode &&
      shownWaiting_ == showCursor) {
    return;
  }
  // shownMode_ is empty before the first paint, so the layout is reset then too.
  if (shownMode_ != machine.mode) layout_.Forget();
  ComposeView(machine, showCursor, view_);
  const bool notice = !notice_.empty() && rows_ > 1;
  layout_.Lay(view_, columns_, notice ? rows_ - 1 : rows_, frame_);
  if (notice) {
    // The picture's rows, then the notice's row below them.
    frame_.rows = rows_;
    // At 80x25 the picture is laid on 24 rows and this brings the grid to 2000 cells.
    frame_.cells.resize(static_cast<std::size_t>(columns_) * rows_, kNoticeCell);
    const int length = std::min<int>(static_cast<int>(notice_.size()), columns_ - 1);
    for (int column = 0; column < columns_; ++column) {
      TermCell cell = kNoticeCell;
      if (column < length) cell.ch = static_cast<std::uint8_t>(notice_[static_cast<std::size_t>(column)]);
      frame_.At(column, rows_ - 1) = cell;
    }
  }
  painter_.Paint(frame_, out);
  shownVersion_ = machine.pictureVersion;
  shownMode_ = machine.mode;
  shownWaiting_ = showCursor;
  changed_ = false;
}

}  // namespace tyx
