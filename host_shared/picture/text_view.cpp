/*
 * Chooses which cells of the text screen a smaller window shows, and cuts them out of a rendered
 * frame. FollowCursor derives the window's rows from its columns and the pixel space, then places
 * each axis with FollowInSteps, starting from the previous window so that the view moves only when
 * it must. CropFrame and WindowHeightAt work from such a window, counted in cells 8 pixels wide.
 */
#include "host_shared/picture/text_view.h"

#include <algorithm>
#include <cstring>

namespace tyx::picture {

namespace {
// A text-mode pixel is 1.2 times as tall as wide: 640x400 shown at 4:3.
constexpr int kTallNumerator = 6;
constexpr int kTallDenominator = 5;
}  // namespace

// With window 30, total 80, previous 0 and first..last 25..30, the step is 10 and start becomes
// min(25, 11) = 11, so 11..40 shows and 10 cells stay free after the cursor.
int FollowInSteps(int previous, int window, int total, int first, int last) {
  if (window >= total) return 0;
  if (last - first + 1 > window) first = last;  // too long: the cursor alone must show
  const int step = std::max(1, window / 3);
  int start = previous;
  if (last >= start + window) start = std::min(first, last - window + 1 + step);  // forward, room to type
  if (first < start) start = first;                                                 // back to what must show
  start = std::max(start, last - window + 1);
  return std::clamp(start, 0, total - window);
}

TextWindow FollowCursor(const Machine& machine, const TextWindow& previous, int columns, int width, int height) {
  const TextScreen& screen = machine.text;
  const int glyph = GlyphHeight(machine.mode);
  TextWindow view;
  view.columns = std::clamp(columns, 1, screen.Columns());
  // Rows of cells as tall as a column is wide x glyph/8 x 1.2.
  const long long cellHeight = static_cast<long long>(width) * glyph * kTallNumerator;
  const long long perRow = static_cast<long long>(view.columns) * 8 * kTallDenominator;
  // For 80 columns in 640x480 with 16-line glyphs: 480 * 3200 / 61440 = 25 rows.
  view.rows = cellHeight > 0 ? static_cast<int>(static_cast<long long>(height) * perRow / cellHeight) : screen.Rows();
  view.rows = std::clamp(view.rows, 1, screen.Rows());

  const int cursorRow = std::clamp(screen.cursorRow, 0, screen.Rows() - 1);
  const int cursorColumn = std::clamp(screen.cursorColumn, 0, screen.Columns() - 1);
  // On a line that is blank up to the cursor, the cursor's own column is all that must show.
  int promptColumn = cursorColumn;
  for (int column = 0; column < cursorColumn; ++column) {
    const std::uint8_t ch = screen.At(column, cursorRow).ch;
    if (ch != ' ' && ch != 0) {
      promptColumn = column;
      break;
    }
  }
  // A start found for another window size means nothing here, so placement begins again from 0.
  const bool sameShape = previous.columns == view.columns && previous.rows == view.rows;
  view.column = FollowInSteps(sameShape ? previous.column : 0, view.columns, screen.Columns(), promptColumn, cursorColumn);
  view.row = FollowInSteps(sameShape ? previous.row : 0, view.rows, screen.Rows(), cursorRow, cursorRow);
  return view;
}

void CropFrame(const IndexedFrame& frame, const TextWindow& window, int glyphHeight, IndexedFrame& out) {
  out.width = window.columns * 8;
  out.height = window.rows * glyphHeight;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  const int left = window.column * 8;
  const int top = window.row * glyphHeight;
  // Rows are copied unchecked, so the window must lie wholly inside the frame.
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width,
                frame.pixels.data() + static_cast<std::size_t>(top + y) * frame.width + left,
                static_cast<std::size_t>(out.width));
  }
}

int WindowHeightAt(const TextWindow& window, int glyphHeight, int width) {
  // Reverses FollowCursor's row sum: 80x25 cells with 16-line glyphs at width 640 give 640 * 2400
  // / 3200 = 480.
  const long long pixelsHigh = static_cast<long long>(window.rows) * glyphHeight * kTallNumerator;
  const long long pixelsWide = static_cast<long long>(window.columns) * 8 * kTallDenominator;
  return pixelsWide > 0 ? static_cast<int>(static_cast<long long>(width) * pixelsHigh / pixelsWide) : 0;
}

}  // namespace tyx::picture
