// What the terminal host draws: glyphs, colours, the graphics screen as a
// cell grid, the window onto a small terminal and the bytes it sends.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/program_session.h"
#include "host_shared/terminal/terminal_painter.h"
#include "host_shared/terminal/terminal_picture.h"
#include "machine/cp437.h"
#include "machine/program_exit.h"
#include "questionnaire/type_out.h"
#include "tests/host_shared/terminal/recording_host.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/memory_output.h"

namespace tyx::testing {
namespace {

// A whole program session on a RecordingHost, with its files and output kept in memory. The member
// order matters: session is built from host, files and output, and the references after it are
// taken from session, so moving it up would hand it objects not yet constructed.
struct TermRig {
  explicit TermRig(std::string_view script = "", int columns = 80, int rows = 60, PainterOptions options = {})
      : host(script, columns, rows, std::move(options)) {}
  RecordingHost host;
  MemoryFileSystem files;
  MemoryOutput output;
  ProgramSession session{host, files, output};
  Machine& machine = session.machine();
  Console& console = session.console();
  GraphicsScreen& graphics = session.graphics();
  Program& program = session.program();
};

// The code points a painter's output shows, with its escape sequences and
// cursor moves taken out; fails on any other control character.
std::u32string ShownCharacters(const std::string& bytes) {
  std::u32string shown;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const unsigned char byte = static_cast<unsigned char>(bytes[pos]);
    if (byte == 0x1B) {
      // at() throws if the bytes end in a bare ESC, so a sequence cut short fails the test instead
      // of reading past the end. The skip then runs to the final byte, 0x40 to 0x7E: in ESC [ 9 4
      // m it passes 9 and 4, stops on m, and the step after it leaves pos on the next shown
      // character.
      EXPECT_EQ(bytes.at(pos + 1), '[') << "at byte " << pos;
      pos += 2;
      while (pos < bytes.size() && !(bytes[pos] >= 0x40 && bytes[pos] <= 0x7E)) ++pos;
      ++pos;
      continue;
    }
    if (byte == '\b' || byte == '\r') {
      ++pos;
      continue;
    }
    char32_t cp = 0;
    // No other line on this path moves pos, so the loop relies on the decode to step past the
    // character it read.
    EXPECT_TRUE(DecodeUtf8(bytes, pos, cp)) << "at byte " << pos;
    // Besides the codes below 0x20 this rejects DEL and the C1 range 0x80 to 0x9F, which a
    // terminal may act on instead of drawing.
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) << "control character U+" << std::hex << static_cast<int>(cp);
    shown.push_back(cp);
  }
  return shown;
}

// The grid holds one cell per code in reading order, all in one pen, so the characters taken back
// out of the painted bytes must equal the expected string position by position. A code that is
// skipped, doubled or sent raw breaks the match.
TEST(TerminalGlyphs, EveryCodeShowsItsGraphicFormAndNoControlCharacterReachesTheTerminal) {
  CellGrid grid;
  grid.Reset(16, 16);
  std::u32string expected;
  for (int code = 0; code < 256; ++code) {
    // Sixteen codes to a row: code 65 lands in column 1 of row 4.
    grid.At(code % 16, code / 16) = TermCell{static_cast<std::uint8_t>(code), 7, 0, false};
    expected.push_back(code == 0 ? U' ' : Cp437GraphicForm(static_cast<std::uint8_t>(code)));
  }
  PainterOptions options;
  options.backColourErase = false;  // so every cell is painted, blanks too
  TerminalPainter painter(options);
  std::string bytes;
  painter.Paint(grid, bytes);
  EXPECT_EQ(ShownCharacters(bytes), expected);
  // The expected string comes from the same conversion table as the drawing, so a wrong table
  // would agree with itself. These two literals tie it down from outside, at a code below the
  // printable range and at the one just above it.
  EXPECT_EQ(expected[1], U'\u263A');
  EXPECT_EQ(expected[127], U'\u2302');
}

TEST(TerminalColours, PaletteColoursMapToTheTerminalsByMeaning) {
  // The PC palette has blue in bit 0 and red in bit 2, and the ANSI order has them the other way
  // round, so the map swaps those two bits and keeps green and brightness: 1 becomes 4, 6 becomes
  // 3, 9 becomes 12.
  const std::uint8_t ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(AnsiColour(static_cast<std::uint8_t>(colour)), ansi[colour]) << "colour " << colour;
  }
}

// The painter remembers the last pen it sent. Each case sets that pen with a first call whose
// bytes are thrown away, then checks what a second call adds for the new cell.
TEST(TerminalColours, APenChangeSendsOnlyWhatDiffers) {
  struct Case {
    const char* what;
    PainterOptions options;
    std::optional<TermCell> from;  // unset: the terminal's pen is unknown
    TermCell to;
    std::string bytes;
  };
  PainterOptions ansi;
  PainterOptions trueColour;
  trueColour.trueColour = true;
  PainterOptions bold;
  bold.brightByBold = true;
  // Cells read character, foreground, background, blink. In "both", foreground 3 is ANSI 6 and
  // gives 36, background 1 is ANSI 4 and gives 44. A space shows neither its foreground nor its
  // blink, so only a different background is worth sending for it. With brightByBold colour 9
  // becomes bold plus 34, and going back to 1 needs 22 to switch the bold off.
  const Case cases[] = {
      {"unknown pen", ansi, std::nullopt, {'A', 9, 0, false}, "\x1B[0;94;40m"},
      {"foreground", ansi, TermCell{'A', 7, 0, false}, {'A', 9, 0, false}, "\x1B[94m"},
      {"both", ansi, TermCell{'A', 9, 0, false}, {'A', 3, 1, false}, "\x1B[36;44m"},
      {"blink on", ansi, TermCell{'A', 3, 0, false}, {'A', 3, 0, true}, "\x1B[5m"},
      {"blink off", ansi, TermCell{'A', 3, 0, true}, {'A', 3, 0, false}, "\x1B[25m"},
      {"same", ansi, TermCell{'A', 4, 0, false}, {'B', 4, 0, false}, ""},
      {"a blank keeps the pen", ansi, TermCell{'A', 9, 0, false}, {' ', 4, 0, true}, ""},
      {"a blank on blue", ansi, TermCell{'A', 9, 0, false}, {' ', 4, 1, false}, "\x1B[44m"},
      {"24-bit", trueColour, TermCell{'A', 7, 0, false}, {'A', 9, 0, false}, "\x1B[38;2;85;85;255m"},
      {"24-bit unknown", trueColour, std::nullopt, {'A', 6, 0, false}, "\x1B[0;38;2;170;85;0;48;2;0;0;0m"},
      {"8 colours, bright", bold, TermCell{'A', 7, 0, false}, {'A', 9, 0, false}, "\x1B[1;34m"},
      {"8 colours, dim again", bold, TermCell{'A', 9, 0, false}, {'A', 1, 0, false}, "\x1B[22;34m"},
  };
  for (const Case& c : cases) {
    TerminalPainter painter(c.options);
    std::string ignored;
    if (c.from) painter.AppendPen(*c.from, ignored);
    std::string bytes;
    painter.AppendPen(c.to, bytes);
    EXPECT_EQ(bytes, c.bytes) << c.what;
  }
}

TEST(TerminalPainter, CursorMovesTakeTheCheapestForm) {
  struct Case {
    std::optional<CellPosition> from;  // unset: unknown
    CellPosition to;
    std::string bytes;
  };
  // Positions here are column then row from 0, while the absolute sequence is row then column from
  // 1, so {4, 2} is sent as 3;5. The form chosen is the one with the fewest bytes: three
  // backspaces beat the four bytes of ESC [3D, but for eight columns ESC [8D wins. One up and one
  // right takes 6 bytes against 7 for ESC [5;12H.
  const Case cases[] = {
      {std::nullopt, {0, 0}, "\x1B[H"},
      {std::nullopt, {0, 6}, "\x1B[7H"},
      {std::nullopt, {4, 2}, "\x1B[3;5H"},
      {CellPosition{10, 5}, {10, 5}, ""},
      {CellPosition{10, 5}, {7, 5}, "\b\b\b"},
      {CellPosition{10, 5}, {2, 5}, "\x1B[8D"},
      {CellPosition{10, 5}, {0, 5}, "\r"},
      {CellPosition{10, 5}, {30, 5}, "\x1B[20C"},
      {CellPosition{10, 5}, {10, 6}, "\x1B[B"},
      {CellPosition{10, 5}, {10, 3}, "\x1B[2A"},
      {CellPosition{10, 5}, {11, 4}, "\x1B[A\x1B[C"},
      {CellPosition{10, 5}, {60, 40}, "\x1B[41;61H"},
  };
  for (const Case& c : cases) {
    TerminalPainter painter;
    std::string ignored;
    // Moving from an unknown place makes the painter's idea of the cursor known; without this call
    // the measured move could only use an absolute form.
    if (c.from) painter.AppendMove(c.from->column, c.from->row, ignored);
    std::string bytes;
    painter.AppendMove(c.to.column, c.to.row, bytes);
    EXPECT_EQ(bytes, c.bytes) << "to " << c.to.column << "," << c.to.row;
  }
}

TEST(TerminalPainter, ATypeOutStepSendsItsFourCellsAndNothingElse) {
  TermRig rig;
  rig.console.StartConsole();
  rig.console.SetTextMode(259);
  TypeOut(rig.console, "ABCDEFGHIJKL", 9);
  const auto& paints = rig.host.paints();
  // Twelve letters take a step each, and the last one needs three more to settle. A letter starts
  // in 15 and goes through 11 and 3 to the final 9, which are the pens 97, 96, 36 and 94 below.
  // The assertion also guards the indexing that follows.
  ASSERT_EQ(paints.size(), 15u);  // one paint per step
  // Step 6 rewrites C, D and E one colour further down and adds F.
  EXPECT_EQ(paints[5].bytes, "\b\b\b\x1B[94mC\x1B[36mD\x1B[96mE\x1B[97mF");
  // The closing steps only recolour.
  EXPECT_EQ(paints[14].bytes, "\b\x1B[94mL");
}

// The script has two keys for the two waits. A paint is recorded before the host blocks, so the
// three entries match the three calls in order. Showing the cursor comes last in the first paint,
// after the text is in place.
TEST(TerminalPainter, UnchangedPicturesSendNothingAndTheCursorShowsOnlyWhileWaiting) {
  TermRig rig("ab");
  rig.console.StartConsole();
  rig.console.SetTextMode(3);
  rig.console.WriteText("Hi");
  rig.console.WaitKey();            // paints, with the cursor
  rig.console.WaitKey();            // nothing changed
  rig.console.Pause(10);            // hides the cursor
  const auto& paints = rig.host.paints();
  ASSERT_EQ(paints.size(), 3u);
  EXPECT_NE(paints[0].bytes.find("Hi"), std::string::npos);
  EXPECT_TRUE(paints[0].bytes.ends_with("\x1B[?25h"));
  EXPECT_EQ(paints[1].bytes, "");
  EXPECT_EQ(paints[2].bytes, "\x1B[?25l");
}

// Every run stands on a row no other run uses, all its characters in place.
void ExpectRunsOnRowsOfTheirOwn(const std::vector<TextRun>& runs, const MachineView& view) {
  // Insertion into the set fails on a row already taken, which is how two runs sharing a row are
  // caught.
  std::set<int> rows;
  const std::vector<int> runRows = GraphicsRunRows(runs);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TextRun& run = runs[i];
    const int row = runRows[i];
    EXPECT_TRUE(rows.insert(row).second) << "two lines on row " << row << ": \"" << run.text << "\"";
    std::string shown;
    std::string drawn;
    for (std::size_t k = 0; k < run.text.size(); ++k) {
      const int column = GraphicsCellColumn(run.left) + static_cast<int>(k);
      // A run may reach past the right edge; only the part on the grid is compared.
      if (column >= kTextColumns) break;
      shown.push_back(static_cast<char>(view.grid.At(column, row).ch));
      drawn.push_back(static_cast<char>(GraphicsCellCode(static_cast<std::uint8_t>(run.text[k]))));
      // A blank in a run leaves the cell as it was, so its colour need not be the run's. The
      // character is still compared, since on a row of its own nothing but a blank can lie below.
      if (drawn.back() != ' ') {
        EXPECT_EQ(view.grid.At(column, row).foreground, run.colour);
      }
    }
    EXPECT_EQ(shown, drawn) << "row " << row;
  }
}

// Copies of the runs and of the view composed from them, because the machine goes on changing once
// the wait is over.
struct ScreenAtWait {
  std::vector<TextRun> runs;
  MachineView view;
};

// The graphics screen each time the program waits for a key.
std::vector<ScreenAtWait> GraphicsScreensOf(std::string_view script) {
  TermRig rig(script);
  std::vector<ScreenAtWait> screens;
  // The host calls this after painting and before it takes the next scripted key, so the machine
  // still holds the screen the key will answer. Waits in text mode are passed over and do not
  // count in the indexes the tests use.
  rig.host.atWait = [&](const Machine& machine) {
    if (!machine.InGraphics()) return;
    ScreenAtWait screen;
    screen.runs = machine.pixels.runs;
    ComposeView(machine, false, screen.view);
    screens.push_back(std::move(screen));
  };
  // The program may end by throwing ProgramExit; it is swallowed here so that the screens gathered
  // up to then are returned.
  try {
    RunProgram(rig.program);
  } catch (const ProgramExit&) {
  }
  return screens;
}

TEST(TerminalPicture, TheMenuReadsAsOnThePixelScreen) {
  const auto screens = GraphicsScreensOf("q");
  ASSERT_FALSE(screens.empty());
  const ScreenAtWait& menu = screens.front();
  ASSERT_EQ(menu.runs.size(), 16u);
  ExpectRunsOnRowsOfTheirOwn(menu.runs, menu.view);
  // The logo's twelve lines touch on the pixel screen and do here: rows 12-23.
  const std::vector<int> rows = GraphicsRunRows(menu.runs);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(rows[i], 12 + i);
  EXPECT_EQ(GraphicsCellColumn(menu.runs[0].left), 9);
  // The items are 11 to 15 pixels apart, no whole blank row between them.
  const int itemRows[] = {24, 25, 26, 27};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[12 + i], itemRows[i]);
  // The focus spans the logo and the items, rows 12 to 27, so a window of 16 rows or more can hold
  // the whole menu.
  EXPECT_EQ(menu.view.focusFirst, 12);
  EXPECT_EQ(menu.view.focusLast, 27);
}

TEST(TerminalPicture, TheInstructionsPageKeepsItsParagraphsTogetherAndItsStepsApart) {
  const auto screens = GraphicsScreensOf("bxq");
  ASSERT_GE(screens.size(), 2u);
  // The second graphics wait, reached from the menu by the first key of the script.
  const ScreenAtWait& page = screens[1];
  ASSERT_EQ(page.runs.size(), 12u);
  ExpectRunsOnRowsOfTheirOwn(page.runs, page.view);
  // Lines 11 pixels apart on adjacent rows; a blank row before each step.
  EXPECT_EQ(GraphicsRunRows(page.runs), (std::vector<int>{8, 10, 11, 13, 14, 15, 16, 17, 18, 20, 21, 22}));
}

// The topmost line goes to its pixel height divided by 8 and rounded: 92 gives 11.5 and so row 12.
// In these cases each later line, by height, goes down by its distance from the one above divided
// by 8 and rounded down. For 64, 75 and 90 that is 8, 9, 10, where rounding each alone would give
// 8, 9, 11 and a false blank row. The rows come back in the order of the runs, not of their
// heights.
TEST(TerminalPicture, LinesLandOnRowsThatKeepTheirOrderAndTheirRealGaps) {
  const auto runAt = [](int top) { return TextRun{0, top, 15, "x"}; };
  const struct {
    const char* what;
    std::vector<int> tops;
    std::vector<int> rows;
  } cases[] = {
      {"the first line on its rounded row", {92}, {12}},
      {"touching lines", {92, 100, 108}, {12, 13, 14}},
      {"11 and 15 pixels apart: adjacent", {64, 75, 90}, {8, 9, 10}},
      {"16 and 18 apart: one blank row", {64, 80, 98}, {8, 10, 12}},
      {"24 apart: two blank rows", {64, 88}, {8, 11}},
      {"the same height: the same row", {64, 64, 75}, {8, 8, 9}},
      {"drawn out of order", {75, 64, 101}, {9, 8, 12}},
      {"above the screen", {-20, -9}, {-2, -1}},
  };
  for (const auto& c : cases) {
    std::vector<TextRun> runs;
    for (const int top : c.tops) runs.push_back(runAt(top));
    EXPECT_EQ(GraphicsRunRows(runs), c.rows) << c.what;
  }
}

TEST(TerminalPicture, GraphicsBlanksLeaveWhatLiesBelow) {
  Machine machine;
  machine.mode = VideoMode::Graphics;
  // Both runs start at pixel 80, 80, which is cell 10, 10. The later one puts only its x over the
  // B; A and C keep their character and colour 4.
  machine.pixels.runs = {{80, 80, 4, "ABC"}, {80, 80, 9, " x "}};
  MachineView view;
  ComposeView(machine, false, view);
  EXPECT_EQ(view.grid.At(10, 10), (TermCell{'A', 4, 0, false}));
  EXPECT_EQ(view.grid.At(11, 10), (TermCell{'x', 9, 0, false}));
  EXPECT_EQ(view.grid.At(12, 10), (TermCell{'C', 4, 0, false}));
}

TEST(TerminalLayout, TheWindowMovesAsLittleAsItMustToHoldTheFocus) {
  struct Case {
    int previous, window, total, first, last, start;
  };
  // Following down puts the last focus row at the bottom of the window: 32 - 24 + 1 = 9, and 29 -
  // 20 + 1 = 10 for the menu. A focus of 18 rows cannot fit in 10, so its first row wins. The
  // start is also held to total minus window, so a previous 40 comes back to 50 - 24 = 26.
  const Case cases[] = {
      {0, 60, 50, 40, 40, 0},   // everything fits
      {0, 24, 50, 6, 6, 0},     // already in view
      {0, 24, 50, 32, 32, 9},   // follows down to the cursor
      {9, 24, 50, 20, 20, 9},   // stays while the cursor is in view
      {9, 24, 50, 4, 4, 4},     // follows up
      {0, 20, 60, 12, 29, 10},  // the whole menu
      {0, 10, 60, 12, 29, 12},  // too long: its start
      {40, 24, 50, 49, 49, 26}, // never past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FollowingStart(c.previous, c.window, c.total, c.first, c.last), c.start)
        << c.previous << " " << c.window << " " << c.total << " " << c.first << "-" << c.last;
  }
}

TEST(TerminalLayout, ASmallTerminalShowsThePartWithTheCursor) {
  Machine machine;
  machine.mode = VideoMode::Text80x50;
  machine.text.Reset(50, 7);
  machine.text.At(69, 32) = TextCell{'Q', 9};
  machine.text.cursorColumn = 70;
  machine.text.cursorRow = 32;
  MachineView view;
  ComposeView(machine, true, view);

  TerminalLayout layout;
  CellGrid out;
  layout.Lay(view, 80, 24, out);
  EXPECT_EQ(layout.Top(), 9);
  EXPECT_EQ(out.cursor, (CellPosition{70, 23}));
  EXPECT_EQ(out.At(69, 23).ch, 'Q');

  // Narrower than 80: the last row asks for more, the rest follows the cursor.
  layout.Lay(view, 60, 20, out);
  EXPECT_EQ(layout.Left(), 11);
  EXPECT_EQ(out.cursor, (CellPosition{59, 18}));
  std::string lastRow;
  for (int column = 0; column < 60; ++column) lastRow.push_back(static_cast<char>(out.At(column, 19).ch));
  EXPECT_EQ(lastRow.substr(0, WidenRequest(60).size()), WidenRequest(60));

  // Too small for even one row of the view: only the request.
  layout.Lay(view, 20, 1, out);
  EXPECT_FALSE(out.cursor);
  EXPECT_EQ(out.At(0, 0).ch, 'P');
}

std::string RowText(const CellGrid& grid, int row) {
  std::string text;
  for (int column = 0; column < grid.columns; ++column) text.push_back(static_cast<char>(grid.At(column, row).ch));
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased and
  // the result is empty.
  return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(TerminalLayout, TheRequestToWidenIsWrappedToTheTerminal) {
  const struct {
    int columns;
    std::vector<std::string> lines;
  } cases[] = {
      {79, {"Please widen the terminal to 80 columns (it has 79)."}},
      {50, {"Please widen the terminal to 80 columns (it has", "50)."}},
      {40, {"Please widen the terminal to 80 columns", "(it has 40)."}},
      {12, {"Please widen", "the terminal", "to 80", "columns (it", "has 12)."}},
      {5, {"Pleas", "e", "widen", "the", "termi", "nal", "to 80", "colum", "ns", "(it", "has", "5)."}},
  };
  for (const auto& c : cases) EXPECT_EQ(WidenRequestLines(c.columns), c.lines) << c.columns;

  // On the terminal: the last rows, under the part of the view that fits.
  Machine machine;
  machine.mode = VideoMode::Text80x25;
  machine.text.Reset(25, 7);
  machine.text.At(0, 0) = TextCell{'T', 7};
  MachineView view;
  ComposeView(machine, false, view);
  TerminalLayout layout;
  CellGrid out;
  layout.Lay(view, 40, 10, out);
  EXPECT_EQ(RowText(out, 0), "T");
  EXPECT_EQ(RowText(out, 8), "Please widen the terminal to 80 columns");
  EXPECT_EQ(RowText(out, 9), "(it has 40).");
  // The request's rows are filled to the right edge in black on colour 7, so no part of the view
  // shows beside the text.
  EXPECT_EQ(out.At(39, 9), (TermCell{' ', 0, 7, false}));
}

TEST(TerminalLayout, ALargerTerminalShowsTheViewInItsMiddle) {
  Machine machine;
  machine.mode = VideoMode::Text80x25;
  machine.text.Reset(25, 7);
  machine.text.At(0, 0) = TextCell{'A', 7};
  machine.text.At(79, 24) = TextCell{'Z', 7};
  machine.text.cursorColumn = 1;
  machine.text.cursorRow = 0;
  MachineView view;
  ComposeView(machine, true, view);
  const struct {
    int columns, rows;
    CellPosition topLeft;
  } cases[] = {
      {80, 25, {0, 0}},
      {100, 31, {10, 3}},
      {101, 26, {10, 0}},
      {80, 60, {0, 17}},
      {120, 20, {20, 0}},  // wider but shorter: centred across, following the cursor down
  };
  for (const auto& c : cases) {
    TerminalLayout layout;
    CellGrid out;
    layout.Lay(view, c.columns, c.rows, out);
    EXPECT_EQ(out.At(c.topLeft.column, c.topLeft.row).ch, 'A') << c.columns << "x" << c.rows;
    EXPECT_EQ(out.cursor, (CellPosition{c.topLeft.column + 1, c.topLeft.row})) << c.columns << "x" << c.rows;
    // With fewer than 25 rows the window stays at the top with the cursor, and the view's last row
    // is not on the terminal.
    if (c.rows >= 25) {
      EXPECT_EQ(out.At(c.topLeft.column + 79, c.topLeft.row + 24).ch, 'Z');
    }
  }
}

TEST(TerminalPainter, AfterInvalidateTheCursorIsHiddenAgain) {
  // A suspension shows the cursor behind the painter's back.
  CellGrid grid;
  grid.Reset(4, 2, TermCell{'x', 7, 0, false});
  TerminalPainter painter;
  std::string bytes;
  painter.Paint(grid, bytes);
  EXPECT_NE(bytes.find("\x1B[?25l"), std::string::npos);
  painter.Invalidate();
  bytes.clear();
  painter.Paint(grid, bytes);
  // The hide has to be sent again although the painter had already hidden the cursor, and ahead of
  // the clearing and drawing.
  EXPECT_TRUE(bytes.starts_with("\x1B[?25l")) << ::testing::PrintToString(bytes);
  EXPECT_NE(bytes.find("\x1B[2J"), std::string::npos);
}

TEST(TerminalScreen, AResizeRepaintsEverythingAtTheNewSize) {
  TermRig rig("", 80, 60);
  rig.console.StartConsole();
  rig.console.SetTextMode(3);
  rig.console.WriteText("Hello");
  TerminalScreen& screen = rig.host.screen();
  std::string bytes;
  // This first update brings the painter level with the screen, so the full repaint below can only
  // come from the resizes.
  screen.Update(rig.machine, false, bytes);
  // A storm of resizes ends in one clean picture at the last size.
  for (int size = 30; size < 40; ++size) screen.Resize(size * 2, size);
  bytes.clear();
  screen.Update(rig.machine, false, bytes);
  EXPECT_NE(bytes.find("\x1B[2J"), std::string::npos);
  EXPECT_NE(bytes.find("Hello"), std::string::npos);
  // The last pass has size 39, which makes 78 columns by 39 rows. The empty update that follows
  // shows that the repaint is owed once, not on each update after a resize.
  EXPECT_EQ(screen.Frame().columns, 78);
  EXPECT_EQ(screen.Frame().rows, 39);
  bytes.clear();
  screen.Update(rig.machine, false, bytes);
  EXPECT_EQ(bytes, "");
}

}  // namespace
}  // namespace tyx::testing
