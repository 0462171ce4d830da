#pragma once
// What the caller's terminal shows: the machine composed and laid onto the
// terminal's size as the terminal host does (the graphics screens as text
// on the 8x8 grid, a window that follows the cursor on a short terminal),
// in the plain ANSI dialect and code page 437, with the door's one-line
// notice on the bottom row when there is one. Plain logic: it makes bytes.
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/terminal/terminal_painter.h"
#include "platform/terminal/terminal_picture.h"

namespace tyx {

// The notice's colours: bright white on blue.
inline constexpr TermCell kNoticeCell{' ', 15, 1, false};

class DoorScreen {
 public:
  DoorScreen(int columns, int rows);

  // A line for the bottom row ("" takes it away); the picture above gives
  // up that row meanwhile, so the cursor's line is never hidden. Cut to the
  // row, less its last cell.
  void SetNotice(const std::string& text);
  // Appends the bytes that show the machine; the cursor stands where the
  // console's is when the program waits for a key in a text mode. Nothing
  // when nothing changed.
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
  bool changed_ = true;
  std::optional<std::uint64_t> shownVersion_;
  std::optional<VideoMode> shownMode_;
  bool shownWaiting_ = false;
};

}  // namespace tyx
