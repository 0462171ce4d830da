#pragma once
// A zoomed view of the text screen, for screens too small to show all of it
// legibly (a phone): a window of columns x rows cells that follows the
// cursor, moving in steps so that the prompt and the answer stay in view and
// typing does not move it with every key.
#include <vector>

#include "machine/frame.h"
#include "machine/machine.h"

namespace tyx::picture {

// A window onto the text screen, in cells.
struct TextWindow {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
  bool operator==(const TextWindow&) const = default;
};

// The first cell of a window of `window` cells onto `total` so that
// first..last is in it, moved from `previous` only when needed and then by
// a step of a third of the window past what it must show (room to type on).
// Where first..last is longer than the window, only its end (the cursor)
// must show.
int FollowInSteps(int previous, int window, int total, int first, int last);

// The window onto the machine's text screen that shows `columns` columns
// and as many rows as fit in an area `width` x `height` (pixels of any
// kind), moved from `previous` to follow the cursor: its row, and the row
// from its first character (the prompt) to the cursor.
TextWindow FollowCursor(const Machine& machine, const TextWindow& previous, int columns, int width, int height);

// The cells of the graphics screen (8x8) around the text drawn on it, not
// the spaces around it: columns [firstColumn, endColumn), rows [firstRow,
// endRow). Empty where no text shows.
struct TextCells {
  int firstColumn = 0;
  int endColumn = 0;
  int firstRow = 0;
  int endRow = 0;
  bool Empty() const { return endColumn <= firstColumn; }
  bool operator==(const TextCells&) const = default;
};
TextCells CellsOfText(const std::vector<TextRun>& runs);

// The window onto the graphics screen that shows `columns` columns of 8x8
// cells and as many rows as fit in an area `width` x `height`, placed where
// the text drawn on it is: that text centred where it fits, else from its
// top left corner (the rest a pan away).
TextWindow FollowText(const Machine& machine, int columns, int width, int height);
// The same for text in `text` (CellsOfText's).
TextWindow FollowText(const TextCells& text, int columns, int width, int height);

// The pixels of `frame` under `window` (cells of 8 pixels wide and the
// mode's glyph height).
void CropFrame(const IndexedFrame& frame, const TextWindow& window, int glyphHeight, IndexedFrame& out);

// The height in pixels that a window of cells shows at `width` pixels, as
// the adapter's 4:3 picture shows them: 640x400 in the text modes (cells
// 1.2 times as tall as their pixels), 640x480 in graphics (square pixels).
int WindowHeightAt(const TextWindow& window, VideoMode mode, int width);

// A window moved by whole cells and kept on a screen of `columns` x `rows`.
TextWindow MovedWindow(const TextWindow& window, int dColumns, int dRows, int columns, int rows);

}  // namespace tyx::picture
