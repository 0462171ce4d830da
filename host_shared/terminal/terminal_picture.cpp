/*
 * Builds a grid of character cells from the machine's screen and cuts from it the part a terminal
 * has room for. ComposeView refills the view's grid from the text screen or from the drawn text
 * runs, and sets the focus span that says which cells matter most. TerminalLayout::Lay then copies
 * a window of that grid into a terminal-sized one, using the focus to place the window. Only the
 * window's top and left persist between calls of Lay, so the view must be composed before it is
 * laid out.
 */
#include "host_shared/terminal/terminal_picture.h"

#include <algorithm>
#include <numeric>
#include <sstream>

#include "machine/fonts.h"

namespace tyx {

// Negative sizes become 0, which gives an empty grid. Every old cell is overwritten and the cursor
// removed, so a caller that wants one sets it afterwards.
void CellGrid::Reset(int newColumns, int newRows, TermCell fill) {
  columns = std::max(newColumns, 0);
  rows = std::max(newRows, 0);
  cells.assign(static_cast<std::size_t>(columns) * rows, fill);
  cursor.reset();
}

namespace {

// Rounds n / 8 to the nearest whole number, halves upwards, also below 0.
int RoundedEighth(int n) {
  const int shifted = n + 4;
  // Division truncates towards zero, so negative values need their own branch to round down: -5
  // gives shifted -1 and cell -1, while -4 gives 0.
  return shifted >= 0 ? shifted / 8 : -((-shifted + 7) / 8);
}

void ComposeText(const Machine& machine, bool showCursor, MachineView& view) {
  const TextScreen& text = machine.text;
  CellGrid& grid = view.grid;
  grid.Reset(text.Columns(), text.Rows());
  for (int row = 0; row < text.Rows(); ++row) {
    for (int column = 0; column < text.Columns(); ++column) {
      const TextCell cell = text.At(column, row);
      // The attribute byte holds the foreground in bits 0-3, the background in bits 4-6 and blink
      // in bit 7: 0x9E is foreground 14 on background 1, blinking.
      grid.At(column, row) = TermCell{cell.ch, static_cast<std::uint8_t>(cell.attribute & 0x0F),
                                      static_cast<std::uint8_t>((cell.attribute >> 4) & 0x07),
                                      (cell.attribute & 0x80) != 0};
    }
  }
  const int cursorColumn = std::clamp(text.cursorColumn, 0, text.Columns() - 1);
  const int cursorRow = std::clamp(text.cursorRow, 0, text.Rows() - 1);
  if (showCursor) grid.cursor = CellPosition{cursorColumn, cursorRow};
  // A smaller terminal follows the cursor.
  view.focusFirst = view.focusLast = cursorRow;
  // The focus is set even when the cursor is not shown, so the window still follows its place.
  view.focusColumnFirst = view.focusColumnLast = cursorColumn;
}

void ComposeGraphics(const Machine& machine, MachineView& view) {
  CellGrid& grid = view.grid;
  grid.Reset(kTextColumns, kGraphicsCellRows);
  // Start values outside the grid let the first drawn cell set all four bounds; lastRow still at
  // -1 after the loop means nothing was drawn.
  int firstRow = grid.rows, lastRow = -1, firstColumn = grid.columns, lastColumn = -1;
  const std::vector<TextRun>& runs = machine.pixels.runs;
  const std::vector<int> rows = GraphicsRunRows(runs);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TextRun& run = runs[i];
    const int row = rows[i];
    // Packing lines onto successive rows can push a run past the bottom of the grid, and a
    // negative top can put it above.
    if (row < 0 || row >= grid.rows) continue;
    const int start = GraphicsCellColumn(run.left);
    for (std::size_t k = 0; k < run.text.size(); ++k) {
      const int column = start + static_cast<int>(k);
      const std::uint8_t code = GraphicsCellCode(static_cast<std::uint8_t>(run.text[k]));
      // Only a glyph's set pixels are painted, so blanks leave what lies below.
      if (column < 0 || column >= grid.columns || code == ' ') continue;
      // Runs are drawn in their stored order, so where two overlap the later one's visible
      // characters win.
      grid.At(column, row) = TermCell{code, static_cast<std::uint8_t>(run.colour & 0x0F), 0, false};
      firstRow = std::min(firstRow, row);
      lastRow = std::max(lastRow, row);
      firstColumn = std::min(firstColumn, column);
      lastColumn = std::max(lastColumn, column);
    }
  }
  if (lastRow < 0) {
    view.focusFirst = view.focusLast = 0;
    view.focusColumnFirst = view.focusColumnLast = 0;
    return;
  }
  view.focusFirst = firstRow;
  view.focusLast = lastRow;
  view.focusColumnFirst = firstColumn;
  view.focusColumnLast = lastColumn;
}

}  // namespace

int GraphicsCellColumn(int left) { return RoundedEighth(left); }
int GraphicsCellRow(int top) { return RoundedEighth(top); }

// Walks the runs from top to bottom and places each one relative to the run before it. Tops 0, 10,
// 20 and 40 give rows 0, 1, 2 and 4: the last gap of 20 pixels counts as 20 / 8 = 2 rows from row
// 2, although 40 alone would round to row 5.
std::vector<int> GraphicsRunRows(const std::vector<TextRun>& runs) {
  // Two rows of the grid: a line that starts closer than this to the one
  // above leaves no whole blank row between them on the pixel screen.
  constexpr int kGapPixels = 16;
  // Indices are sorted instead of the runs, so that each result can be stored at its run's own
  // position.
  std::vector<std::size_t> order(runs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return runs[a].top < runs[b].top; });
  std::vector<int> rows(runs.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const TextRun& run = runs[order[k]];
    int row = GraphicsCellRow(run.top);
    if (k > 0) {
      const int aboveTop = runs[order[k - 1]].top;
      const int aboveRow = rows[order[k - 1]];
      const int distance = run.top - aboveTop;
      if (distance == 0) {
        // Taken from the neighbour and not from rounding, because earlier packing may have moved
        // that line off its rounded row.
        row = aboveRow;
      } else if (distance < kGapPixels) {
        row = aboveRow + 1;
      } else {
        row = aboveRow + distance / 8;
      }
    }
    rows[order[k]] = row;
  }
  return rows;
}

std::uint8_t GraphicsCellCode(std::uint8_t code) {
  const auto& glyph = GraphicsGlyph(code);
  const bool blank = std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t bits) { return bits == 0; });
  return blank ? ' ' : code;
}

void ComposeView(const Machine& machine, bool showCursor, MachineView& view) {
  if (machine.InGraphics()) {
    ComposeGraphics(machine, view);
  } else {
    ComposeText(machine, showCursor, view);
  }
}

int FollowingStart(int previous, int window, int total, int focusFirst, int focusLast) {
  // Also guarantees that the upper bound of the clamp below is not negative.
  if (window >= total) return 0;
  int start = previous;
  if (focusLast - focusFirst + 1 > window) {
    start = focusFirst;
  } else {
    // Moves back only if the focus starts before the window, then forward only if it ends after
    // it. With a window of 25 on 50 rows, previous 0 and focus 30, the start becomes 6; if the
    // focus then goes to 10, it stays at 6.
    start = std::min(start, focusFirst);
    start = std::max(start, focusLast - window + 1);
  }
  return std::clamp(start, 0, total - window);
}

std::string WidenRequest(int columns) {
  return "Please widen the terminal to 80 columns (it has " + std::to_string(columns) + ").";
}

std::vector<std::string> WidenRequestLines(int columns) {
  std::vector<std::string> lines;
  // A width of 0 would make the cutting loop below run forever, since it would erase nothing.
  if (columns <= 0) return lines;
  const auto width = static_cast<std::size_t>(columns);
  std::istringstream words(WidenRequest(columns));
  std::string line;
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += " " + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // A word longer than a line is cut.
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    // The rest of a cut word opens the next line, and later words may still join it.
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void TerminalLayout::Lay(const MachineView& view, int terminalColumns, int terminalRows, CellGrid& out) {
  out.Reset(terminalColumns, terminalRows);
  if (out.columns == 0 || out.rows == 0) return;
  const CellGrid& grid = view.grid;
  const bool narrow = out.columns < grid.columns;
  std::vector<std::string> request;
  if (narrow) request = WidenRequestLines(out.columns);
  const int requestRows = std::min(static_cast<int>(request.size()), out.rows);
  // The request's rows are taken off before the window is placed, so the focus cannot end up
  // hidden behind them.
  const int viewRows = out.rows - requestRows;
  if (viewRows > 0) {
    top_ = FollowingStart(top_, viewRows, grid.rows, view.focusFirst, view.focusLast);
    left_ = FollowingStart(left_, out.columns, grid.columns, view.focusColumnFirst, view.focusColumnLast);
    const int shownRows = std::min(viewRows, grid.rows - top_);
    const int shownColumns = std::min(out.columns, grid.columns - left_);
    // Where the view is smaller than the terminal it stands in the middle.
    const int firstRow = (viewRows - shownRows) / 2;
    // An odd spare column or row falls on the right or at the bottom: 80x25 in a 100x30 terminal
    // starts at column 10, row 2.
    const int firstColumn = (out.columns - shownColumns) / 2;
    for (int row = 0; row < shownRows; ++row) {
      for (int column = 0; column < shownColumns; ++column) {
        out.At(firstColumn + column, firstRow + row) = grid.At(left_ + column, top_ + row);
      }
    }
    if (grid.cursor) {
      const int column = grid.cursor->column - left_;
      const int row = grid.cursor->row - top_;
      if (column >= 0 && column < shownColumns && row >= 0 && row < shownRows) {
        out.cursor = CellPosition{firstColumn + column, firstRow + row};
      }
    }
  }
  for (int line = 0; line < requestRows; ++line) {
    const std::string& text = request[static_cast<std::size_t>(line)];
    const int row = viewRows + line;
    for (int column = 0; column < out.columns; ++column) {
      // Short lines are padded with blanks, so the request fills its rows as a solid bar of black
      // on light grey.
      const std::uint8_t ch = column < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[column]) : ' ';
      out.At(column, row) = TermCell{ch, 0, 7, false};
    }
  }
}

}  // namespace tyx
