/*
 * Brings the terminal up to date, then picks where the shell's output goes on: the program's own
 * cursor in text mode, the row below the picture in graphics. Positions are zero-based here and
 * one-based in the escape sequences.
 */
#include "host_shared/terminal/final_picture.h"

#include <algorithm>
#include <optional>

#include "host_shared/terminal/charset_glyphs.h"

namespace tyx {

FinalPicture LeaveFinalPicture(TerminalScreen& screen, const Machine& machine, const std::string& lastLine) {
  FinalPicture final;
  std::string& out = final.bytes;
  screen.Update(machine, true, out);
  const CellGrid& frame = screen.Frame();
  if (frame.rows == 0 || frame.columns == 0) return final;
  const auto blank = [](const TermCell& cell) { return (cell.ch == ' ' || cell.ch == 0) && cell.background == 0; };
  std::optional<CellPosition> next;
  if (!machine.InGraphics()) {
    // The console ends a program with its line, CR and LF; a long line
    // may have wrapped.
    const TextScreen& text = machine.text;
    if (!lastLine.empty() && text.cursorColumn == 0) {
      // Up to three rows above the cursor are joined without breaks, so a line of 100 characters
      // wrapped at 80 columns still matches at the end.
      std::string before;
      for (int row = std::max(text.cursorRow - 3, 0); row < text.cursorRow; ++row) {
        for (int column = 0; column < text.Columns(); ++column) before.push_back(static_cast<char>(text.At(column, row).ch));
      }
      before.erase(before.find_last_not_of(' ') + 1);
      final.lineShown = before.ends_with(lastLine);
    }
    const bool cleared = std::all_of(frame.cells.begin(), frame.cells.end(), blank);
    next = cleared ? CellPosition{0, 0} : frame.cursor;
  }
  if (!next) {
    // Below the last row that shows anything.
    int row = frame.rows - 1;
    while (row >= 0 && std::all_of(frame.cells.begin() + row * frame.columns,
                                   frame.cells.begin() + (row + 1) * frame.columns, blank)) {
      --row;
    }
    next = CellPosition{0, std::min(row + 1, frame.rows - 1)};
    // With 25 rows and the last one in use, row is 24: the line feed on the bottom row scrolls the
    // picture up, and the cursor goes to the freed row.
    if (row + 1 >= frame.rows) out += "\x1B[" + std::to_string(frame.rows) + "H\r\n";
  }
  if (next->row < frame.rows) out += "\x1B[" + std::to_string(next->row + 1) + ";" + std::to_string(next->column + 1) + "H";
  return final;
}

std::string TerminalText(const PainterOptions& painter, const std::string& cp437) {
  std::string text;
  for (const char ch : cp437) {
    const auto code = static_cast<std::uint8_t>(ch);
    // These bytes show their picture only after the set's enter string, which this text does not
    // carry.
    if (painter.alternateGlyphs.codes.test(code)) {
      text.push_back(AsciiLookAlike(code));
    } else {
      text += (*painter.glyphs)[code];
    }
  }
  return text;
}

}  // namespace tyx
