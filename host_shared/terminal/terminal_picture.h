#pragma once
// What the terminal shows for the machine, as a grid of character cells:
// the text modes cell for cell, the graphics screen as its drawn text runs
// laid on a grid of 8x8-pixel cells. Also the window onto that grid for a
// terminal smaller than the view. Plain logic: no terminal is touched here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace tyx {

// One terminal cell: a code page 437 code shown by its graphic form, its
// colour numbers (0-15 foreground, 0-7 background) and blink.
struct TermCell {
  std::uint8_t ch = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool blink = false;
  bool operator==(const TermCell&) const = default;
};

struct CellPosition {
  int column = 0;  // from 0
  int row = 0;     // from 0
  bool operator==(const CellPosition&) const = default;
};

// A rectangle of cells with an optional visible cursor.
struct CellGrid {
  int columns = 0;
  int rows = 0;
  std::vector<TermCell> cells;
  std::optional<CellPosition> cursor;

  void Reset(int newColumns, int newRows, TermCell fill = {});
  TermCell& At(int column, int row) { return cells[static_cast<std::size_t>(row) * columns + column]; }
  const TermCell& At(int column, int row) const { return cells[static_cast<std::size_t>(row) * columns + column]; }
};

// The view of the machine: 80x25 or 80x50 cells in the text modes, 80x60
// in graphics. `focusFirst`..`focusLast` are the rows a smaller terminal
// must show first: the cursor's row in text, the drawn rows in graphics.
struct MachineView {
  CellGrid grid;
  int focusFirst = 0;
  int focusLast = 0;
  int focusColumnFirst = 0;
  int focusColumnLast = kTextColumns - 1;
};

inline constexpr int kGraphicsCellRows = kGraphicsHeight / 8;  // 60

// The grid cell of a graphics text run's first character: the pixel
// position divided by 8, rounded to the nearest cell.
int GraphicsCellColumn(int left);
int GraphicsCellRow(int top);

// The grid row of each run, in the runs' order. The topmost runs stand on
// their rounded row; below them, lines closer than two rows (16 pixels) to
// the line above go to the next row, so a paragraph keeps no blank rows
// that rounding would make, and a real gap keeps its whole blank rows.
// Runs at the same height share a row; the order from top to bottom holds.
std::vector<int> GraphicsRunRows(const std::vector<TextRun>& runs);

// The code a drawn graphics character shows as: itself, or a blank where
// the graphics font has no picture for it.
std::uint8_t GraphicsCellCode(std::uint8_t code);

void ComposeView(const Machine& machine, bool showCursor, MachineView& view);

// The first row (or column) of a window of `window` cells onto `total`,
// moved as little as possible from `previous` so that it holds
// focusFirst..focusLast, or the start of that span when it is longer than
// the window.
int FollowingStart(int previous, int window, int total, int focusFirst, int focusLast);

// The request to widen a terminal narrower than the view.
std::string WidenRequest(int columns);
// The same, wrapped at spaces to lines of at most `columns` characters.
std::vector<std::string> WidenRequestLines(int columns);

// The terminal's picture of a view. A terminal larger than the view shows
// it in the middle, as a monitor centres its picture; a smaller one shows
// the part that fits, following the focus. A terminal narrower than 80
// columns gives its last rows to the request to widen it. Remembers where
// the window stood.
class TerminalLayout {
 public:
  // Fills `out` (terminal-sized) from the view. Call Forget() when the
  // mode changes so the window starts again at the top.
  void Lay(const MachineView& view, int terminalColumns, int terminalRows, CellGrid& out);
  void Forget() { top_ = 0; left_ = 0; }
  int Top() const { return top_; }
  int Left() const { return left_; }

 private:
  int top_ = 0;
  int left_ = 0;
};

}  // namespace tyx
