#pragma once
// The terminal's side of the machine: composes the view, lays it onto a
// terminal of the current size and paints what changed since the last
// update, with a one-line notice on the bottom row when a host has one.
// Plain logic, so tests and benchmarks measure exactly the bytes the
// terminal and door hosts send.
#include <cstdint>
#include <optional>
#include <string>

#include "host_shared/terminal/terminal_painter.h"
#include "host_shared/terminal/terminal_picture.h"
#include "machine/machine.h"

namespace tyx {

class TerminalScreen {
 public:
  TerminalScreen(int columns, int rows, PainterOptions options = {});

  // The terminal has a new size; everything is painted again.
  void Resize(int columns, int rows);
  // What the terminal shows is unknown; everything is painted again.
  void Invalidate();
  // A line for the bottom row in the given colours ("" takes it away); the
  // picture above gives up that row meanwhile, so the cursor's line is
  // never hidden. Cut to the row, less its last cell, which bulletin-board
  // terminals scroll on.
  void SetNotice(const std::string& text, TermCell colours);
  // Appends the bytes that show the machine; the cursor is shown when the
  // program waits for a key in a text mode. Nothing when nothing changed.
  void Update(const Machine& machine, bool waitingForKey, std::string& out);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  const CellGrid& Frame() const { return frame_; }

 private:
  int columns_;
  int rows_;
  TerminalPainter painter_;
  TerminalLayout layout_;
  MachineView view_;
  CellGrid frame_;
  std::string notice_;
  TermCell noticeColours_{};
  bool noticeChanged_ = false;
  std::optional<std::uint64_t> shownVersion_;
  std::optional<VideoMode> shownMode_;
  bool shownWaiting_ = false;
};

}  // namespace tyx
