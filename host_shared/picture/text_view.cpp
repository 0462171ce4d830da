/*
 * Works out which cells of the screen a small display shows, and cuts their pixels out of a frame.
 * In the text modes FollowCursor places the window by the cursor's line; in graphics FollowText
 * places it by the box CellsOfText finds around the drawn text. Both take their row count from
 * RowsThatFit. The resulting window can then be panned by MovedWindow, cut out by CropFrame and
 * measured by WindowHeightAt. No state is kept here: FollowCursor holds steady only through the
 * previous window its caller passes in.
 */
#include "host_shared/picture/text_view.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tyx::picture {

namespace {
// A text-mode pixel is 1.2 times as tall as wide: 640x400 shown at 4:3.
// Graphics pixels are square: 640x480.
struct PixelShape {
  int tall = 1;
  int wide = 1;
};
PixelShape ShapeOf(VideoMode mode) { return mode == VideoMode::Graphics ? PixelShape{1, 1} : PixelShape{6, 5}; }
constexpr int kCellWidth = 8;
constexpr int kGraphicsColumns = 640 / kCellWidth;
constexpr int kGraphicsRows = 480 / kCellWidth;

// As many rows of cells `columns` wide as fit in width x height.
int RowsThatFit(VideoMode mode, int columns, int width, int height, int rowsInAll) {
  const PixelShape shape = ShapeOf(mode);
  const long long cellHeight = static_cast<long long>(width) * GlyphHeight(mode) * shape.tall;
  const long long perRow = static_cast<long long>(columns) * kCellWidth * shape.wide;
  // Multiplying before the one division loses no fraction early. With 40 columns in 400 x 480 and
  // glyphs 16 high in a text mode, 480 * 1600 / 38400 gives 20 rows.
  const int rows = cellHeight > 0 ? static_cast<int>(static_cast<long long>(height) * perRow / cellHeight) : rowsInAll;
  return std::clamp(rows, 1, rowsInAll);
}

// The first of `window` cells onto `total` for a span [first, end): centred
// where it fits, else from its start.
int Place(int window, int total, int first, int end) {
  // A span [30, 50) in a window of 40 leaves 20 cells spare, so the window starts 10 before it, at
  // 20.
  const int start = end - first <= window ? first - (window - (end - first)) / 2 : first;
  return std::clamp(start, 0, std::max(0, total - window));
}
}  // namespace

int FollowInSteps(int previous, int window, int total, int first, int last) {
  if (window >= total) return 0;
  if (last - first + 1 > window) first = last;  // too long: the cursor alone must show
  const int step = std::max(1, window / 3);
  int start = previous;
  // With a window of 30 at 0 and both first and last at 30, this gives min(30, 11) = 11, leaving
  // ten free cells after the cursor. Taking the minimum with first keeps the prompt from being
  // stepped over.
  if (last >= start + window) start = std::min(first, last - window + 1 + step);  // forward, room to type
  if (first < start) start = first;                                                 // back to what must show
  start = std::max(start, last - window + 1);
  // The step can overshoot the far edge: a window of 30 on 80 with last at 79 may ask for 60 and
  // is held at 50.
  return std::clamp(start, 0, total - window);
}

TextWindow FollowCursor(const Machine& machine, const TextWindow& previous, int columns, int width, int height) {
  const TextScreen& screen = machine.text;
  TextWindow view;
  view.columns = std::clamp(columns, 1, screen.Columns());
  view.rows = RowsThatFit(machine.mode, view.columns, width, height, screen.Rows());

  const int cursorRow = std::clamp(screen.cursorRow, 0, screen.Rows() - 1);
  const int cursorColumn = std::clamp(screen.cursorColumn, 0, screen.Columns() - 1);
  // Stays at the cursor when everything left of it is blank; a zero character counts as blank,
  // like a space.
  int promptColumn = cursorColumn;
  for (int column = 0; column < cursorColumn; ++column) {
    const std::uint8_t ch = screen.At(column, cursorRow).ch;
    if (ch != ' ' && ch != 0) {
      promptColumn = column;
      break;
    }
  }
  // A position chosen for a window of another shape is dropped, and the search starts again from
  // 0.
  const bool sameShape = previous.columns == view.columns && previous.rows == view.rows;
  view.column = FollowInSteps(sameShape ? previous.column : 0, view.columns, screen.Columns(), promptColumn, cursorColumn);
  view.row = FollowInSteps(sameShape ? previous.row : 0, view.rows, screen.Rows(), cursorRow, cursorRow);
  return view;
}

TextCells CellsOfText(const std::vector<TextRun>& runs) {
  // The box starts inside out, so the first visible run sets all four sides, and with no such run
  // right stays at 0 and the result is empty.
  int left = kGraphicsColumns * kCellWidth, top = kGraphicsRows * kCellWidth, right = 0, bottom = 0;
  for (const TextRun& run : runs) {
    // What shows of it: not the spaces around it.
    const std::size_t first = run.text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::size_t end = run.text.find_last_not_of(' ') + 1;
    // A run at left 12 holding one space and two letters has first 1 and end 3: it spans pixels 20
    // to 36, hence columns [2, 5).
    left = std::min(left, run.left + static_cast<int>(first) * kCellWidth);
    top = std::min(top, run.top);
    right = std::max(right, run.left + static_cast<int>(end) * kCellWidth);
    bottom = std::max(bottom, run.top + kCellWidth);
  }
  if (right <= left) return {};
  // Whole cells around the text.
  return {left / kCellWidth, (right + kCellWidth - 1) / kCellWidth, top / kCellWidth,
          (bottom + kCellWidth - 1) / kCellWidth};
}

TextWindow FollowText(const Machine& machine, int columns, int width, int height) {
  return FollowText(CellsOfText(machine.pixels.runs), columns, width, height);
}

TextWindow FollowText(const TextCells& text, int columns, int width, int height) {
  TextWindow view;
  view.columns = std::clamp(columns, 1, kGraphicsColumns);
  view.rows = RowsThatFit(VideoMode::Graphics, view.columns, width, height, kGraphicsRows);
  if (text.Empty()) return view;
  view.column = Place(view.columns, kGraphicsColumns, text.firstColumn, text.endColumn);
  view.row = Place(view.rows, kGraphicsRows, text.firstRow, text.endRow);
  return view;
}

TextWindow MovedWindow(const TextWindow& window, int dColumns, int dRows, int columns, int rows) {
  TextWindow moved = window;
  // The inner max keeps the clamp's bounds in order when the window is wider than the screen.
  moved.column = std::clamp(window.column + dColumns, 0, std::max(0, columns - window.columns));
  moved.row = std::clamp(window.row + dRows, 0, std::max(0, rows - window.rows));
  return moved;
}

// Copies without checking bounds, so the window must lie wholly inside the frame and glyphHeight
// must be that of the mode it was rendered in. `out` must be another frame than the source, as it
// is resized before the copy.
void CropFrame(const IndexedFrame& frame, const TextWindow& window, int glyphHeight, IndexedFrame& out) {
  out.width = window.columns * 8;
  out.height = window.rows * glyphHeight;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  const int left = window.column * 8;
  const int top = window.row * glyphHeight;
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width,
                frame.pixels.data() + static_cast<std::size_t>(top + y) * frame.width + left,
                static_cast<std::size_t>(out.width));
  }
}

// The counterpart of RowsThatFit: 40 x 20 cells with glyphs 16 high in a text mode, shown 400
// wide, come to 400 * 1920 / 1600 = 480. A window without columns gives 0.
int WindowHeightAt(const TextWindow& window, VideoMode mode, int width) {
  const PixelShape shape = ShapeOf(mode);
  const long long pixelsHigh = static_cast<long long>(window.rows) * GlyphHeight(mode) * shape.tall;
  const long long pixelsWide = static_cast<long long>(window.columns) * kCellWidth * shape.wide;
  return pixelsWide > 0 ? static_cast<int>(static_cast<long long>(width) * pixelsHigh / pixelsWide) : 0;
}

}  // namespace tyx::picture
