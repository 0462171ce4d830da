/*
 * Paints the machine's screen on a terminal, but only when the picture version, the mode or the
 * cursor differs from what was painted last. Update composes a view, lays it out for the
 * terminal's size and has the painter write the result to out.
 */
#include "platform/terminal/terminal_screen.h"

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
  // With no version remembered, the next Update cannot take its early return and paints.
  shownVersion_.reset();
}

void TerminalScreen::Update(const Machine& machine, bool waitingForKey, std::string& out) {
  const bool showCursor = waitingForKey && !machine.InGraphics();
  if (shownVersion_ == machine.pictureVersion && shownMode_ == machine.mode && shownWaiting_ == showCursor) return;
  if (shownMode_ != machine.mode) layout_.Forget();
  ComposeView(machine, showCursor, view_);
  layout_.Lay(view_, columns_, rows_, frame_);
  painter_.Paint(frame_, out);
  shownVersion_ = machine.pictureVersion;
  shownMode_ = machine.mode;
  shownWaiting_ = showCursor;
}

}  // namespace tyx
