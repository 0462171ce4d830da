// What the caller's terminal gets: the plain ANSI painter's bytes for the
// changes the program makes, and the door's notice on the bottom row.
#include "hosts/door/door_host.h"

#include <gtest/gtest.h>

#include <string>

#include "host_shared/terminal/terminal_painter.h"
#include "host_shared/terminal/terminal_screen.h"

namespace tyx::testing {
namespace {

// A grid of `columns` x `rows` blanks with `text` at (column, row) in `foreground`.
CellGrid Grid(int columns, int rows, const std::vector<std::tuple<int, int, std::string, std::uint8_t>>& texts) {
  CellGrid grid;
  grid.Reset(columns, rows);
  for (const auto& [column, row, text, foreground] : texts) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // The cast keeps a code page 437 byte such as \xB3 at 179 where plain char is signed.
      grid.At(column + static_cast<int>(i), row) =
          TermCell{static_cast<std::uint8_t>(text[i]), foreground, 0, false};
    }
  }
  return grid;
}

// Fixes where the painter's cursor starts: in the fade case it stands at column 6 of row 1, from
// where three backspaces reach the first changed cell at column 3.
CellGrid WithCursor(CellGrid grid, int column, int row) {
  grid.cursor = CellPosition{column, row};
  return grid;
}

TEST(PlainAnsiBytes, ChangesBecomeTheseBytes) {
  // In the scrolling case the cursor stands behind the e, at column 1 of the bottom row. \b takes
  // it to column 0, two line feeds bring c, d and e up to rows 0 to 2, ESC[A goes up to row 3, and
  // only the f has to be written.
  const struct {
    const char* name;
    CellGrid before;
    CellGrid after;
    std::string bytes;
  } cases[] = {
      {"a fade step: three back, four cells down the ladder",
       WithCursor(Grid(20, 3, {{0, 1, "Han", 9}, {3, 1, "d", 3}, {4, 1, "l", 11}, {5, 1, "e", 15}}), 6, 1),
       Grid(20, 3, {{0, 1, "Hand", 9}, {4, 1, "l", 3}, {5, 1, "e", 11}, {6, 1, "?", 15}}),
       "\b\b\b\x1B[34md\x1B[0;36;40ml\x1B[1;36me\x1B[37m?"},
      {"code page 437 as its own bytes, controls as look-alikes",
       Grid(20, 3, {}), Grid(20, 3, {{2, 0, "\xB3\x82\xFF\x1B\x07", 7}}), "\x1B[2C\xB3\x82\xFF<\xF9"},
      {"the last column, then the next row: placed anew", Grid(4, 3, {}), Grid(4, 3, {{3, 0, "a", 7}, {0, 1, "b", 7}}),
       "\x1B[3Ca\x1B[2Hb"},
      {"the bottom-right cell is never written", Grid(4, 3, {}), Grid(4, 3, {{3, 2, "z", 7}}), ""},
      {"a picture moved up: line feeds on the bottom row scroll it",
       Grid(6, 5, {{0, 0, "a", 7}, {0, 1, "b", 7}, {0, 2, "c", 7}, {0, 3, "d", 7}, {0, 4, "e", 7}}),
       Grid(6, 5, {{0, 0, "c", 7}, {0, 1, "d", 7}, {0, 2, "e", 7}, {0, 3, "f", 7}}), "\b\n\n\x1B[Af"},
      {"a blank shows only its background", Grid(4, 3, {{0, 0, "ab", 12}}), Grid(4, 3, {{1, 0, "b", 12}}),
       "\r "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalPainter painter(PlainAnsiOptions());
    std::string first;
    // Painted only for the state it leaves in the painter: picture, cursor and colour. After the e
    // in 15 bold is still on, so the fade step reaches 9 with ESC[34m alone, while going down to 3
    // takes a reset.
    painter.Paint(c.before, first);
    std::string out;
    painter.Paint(c.after, out);
    EXPECT_EQ(out, c.bytes) << ::testing::PrintToString(out);
    EXPECT_LE(out.size(), 38u);
  }
}

// The prompt is on row 39 of 50, so a 25-row terminal must move its window down to show it.
Machine QuestionnaireMachine() {
  Machine machine;
  machine.mode = VideoMode::Text80x50;
  machine.text.Reset(50, 7);
  const std::string prompt = "Country ?  ";
  for (std::size_t i = 0; i < prompt.size(); ++i) machine.text.At(static_cast<int>(i), 39) = TextCell{static_cast<std::uint8_t>(prompt[i]), 9};
  machine.text.cursorRow = 39;
  machine.text.cursorColumn = static_cast<int>(prompt.size());
  machine.Touch();
  return machine;
}

std::string RowText(const CellGrid& grid, int row) {
  std::string text;
  for (int column = 0; column < grid.columns; ++column) text.push_back(static_cast<char>(grid.At(column, row).ch));
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(DoorScreen, TheNoticeTakesTheBottomRowAndTheCursorStaysInSight) {
  TerminalScreen screen(80, 25, PlainAnsiOptions());
  Machine machine = QuestionnaireMachine();
  std::string out;
  screen.Update(machine, true, out);
  // Machine row 39 on screen row 24: the window starts at row 15.
  EXPECT_EQ(RowText(screen.Frame(), 24), "Country ?");  // the window follows the cursor to the bottom row
  ASSERT_TRUE(screen.Frame().cursor);
  EXPECT_EQ(screen.Frame().cursor->row, 24);

  out.clear();
  screen.Update(machine, true, out);
  EXPECT_EQ(out, "");  // nothing changed, nothing sent

  // 24 characters of words and 100 exclamation marks, too long for 80 columns; 55 of the marks
  // fit.
  const std::string notice = " Your time is nearly up." + std::string(100, '!');
  screen.SetNotice(notice, kNoticeCell);
  screen.Update(machine, true, out);
  EXPECT_FALSE(out.empty());
  const CellGrid& frame = screen.Frame();
  EXPECT_EQ(frame.rows, 25);
  // With the notice below it the picture has 24 rows, so the window starts one row lower, at 16,
  // to keep the prompt in sight.
  EXPECT_EQ(RowText(frame, 23), "Country ?");
  EXPECT_EQ(frame.cursor->row, 23);
  EXPECT_EQ(RowText(frame, 24), notice.substr(0, 79));  // cut before the bottom-right cell
  EXPECT_EQ(frame.At(79, 24), kNoticeCell);
  EXPECT_EQ(frame.At(0, 24).foreground, kNoticeCell.foreground);
  EXPECT_EQ(frame.At(0, 24).background, kNoticeCell.background);

  // Gone again: the picture has its row back, the window as it stood.
  screen.SetNotice("", kNoticeCell);
  out.clear();
  screen.Update(machine, true, out);
  EXPECT_EQ(RowText(screen.Frame(), 23), "Country ?");
  // The window still starts at row 16, so this is machine row 40, which is blank.
  EXPECT_EQ(RowText(screen.Frame(), 24), "");
  // RowText compares characters only; the notice's colour must be gone as well.
  EXPECT_EQ(screen.Frame().At(0, 24).background, 0);
}

}  // namespace
}  // namespace tyx::testing
