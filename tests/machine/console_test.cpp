/*
 * Checks the text console through a Rig, which joins a console to a machine fed by a script of
 * keys. The tests write or read lines, then compare screen cells, attributes, the cursor and the
 * clock with the expected state. Tokens in braces stand for special keys, waits and Ctrl-Break.
 * Rows and columns count from 1, and Row takes the row first while Attribute and MoveCursor take
 * the column first.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

TEST(Console, ControlCodesMoveTheCursorWithoutErasing) {
  Rig rig;
  rig.console.SetTextMode(259);
  rig.console.WriteText("abc");
  rig.console.WriteChar(8);
  EXPECT_EQ(rig.console.CursorColumn(), 3);
  EXPECT_EQ(rig.Row(1, 1, 3), "abc");  // 8 erases nothing
  rig.console.WriteChar(13);
  EXPECT_EQ(rig.console.CursorColumn(), 1);
  rig.console.WriteChar(8);  // not past column 1
  EXPECT_EQ(rig.console.CursorColumn(), 1);
  rig.console.MoveCursor(5, 1);
  rig.console.WriteChar(10);  // one row down, same column
  EXPECT_EQ(rig.console.CursorColumn(), 5);
  EXPECT_EQ(rig.console.CursorRow(), 2);
  rig.console.WriteChar(7);  // the bell writes nothing
  EXPECT_EQ(rig.console.CursorColumn(), 5);
  EXPECT_EQ(rig.Row(2, 5, 5), " ");
}

TEST(Console, WrapsAfterColumn80AndScrollsAtTheBottomRightCell) {
  Rig rig;
  rig.console.SetTextMode(3);
  rig.console.MoveCursor(79, 1);
  // x and y fill columns 79 and 80, so z lands on row 2, column 1. The scroll below relies on that
  // z.
  rig.console.WriteText("xyz");
  EXPECT_EQ(rig.Row(1, 79, 80), "xy");
  EXPECT_EQ(rig.Row(2, 1, 1), "z");

  rig.console.MoveCursor(1, 1);
  rig.console.WriteChar('T');  // marks the top row
  // Set after the T is written, so that the attribute of the row scrolled in can be told from the
  // normal one.
  rig.console.SetTextColour(4);
  rig.console.MoveCursor(80, 25);
  rig.console.WriteChar('!');
  EXPECT_EQ(rig.console.CursorRow(), 25);
  EXPECT_EQ(rig.console.CursorColumn(), 1);
  EXPECT_EQ(rig.Row(24, 80, 80), "!");  // scrolled up at once
  // The z from row 2 has moved up over the T, which shows a scroll by exactly one row.
  EXPECT_EQ(rig.Row(1, 1, 1), "z");  // the old top row is gone
  EXPECT_EQ(rig.Row(25), std::string(80, ' '));
  EXPECT_EQ(rig.Attribute(1, 25), 0x04);  // new row blank in the current attribute
}

TEST(Console, MoveCursorIgnoresPositionsOffTheScreen) {
  struct Case {
    int column, row;
  };
  // Each case breaks one bound of the 80 by 25 screen, and a fresh Rig starts it from 10,10. A
  // rejected move must leave both coordinates alone, even when only one is off the screen.
  for (const Case c : {Case{0, 3}, Case{3, 0}, Case{-1, 3}, Case{81, 3}, Case{3, 26}, Case{255, 3}}) {
    Rig rig;
    rig.console.SetTextMode(3);
    rig.console.MoveCursor(10, 10);
    rig.console.MoveCursor(c.column, c.row);
    EXPECT_EQ(rig.console.CursorColumn(), 10) << c.column << "," << c.row;
    EXPECT_EQ(rig.console.CursorRow(), 10) << c.column << "," << c.row;
  }
  Rig rig;
  rig.console.SetTextMode(259);
  // Row 50 is valid here because mode 259 has 50 rows; in mode 3 even row 26 is refused.
  rig.console.MoveCursor(80, 50);
  EXPECT_EQ(rig.console.CursorRow(), 50);
}

TEST(Console, SetTextColourKeepsBackgroundAndSetsBlinkAbove15) {
  Rig rig;
  rig.console.StartConsole();
  EXPECT_EQ(rig.console.TextAttribute(), 0x07);
  rig.console.SetTextColour(9);
  EXPECT_EQ(rig.console.TextAttribute(), 0x09);
  // 19 is 16 + 3: the low four bits give colour 3 and the excess sets the blink bit 0x80, hence
  // 0x83.
  rig.console.SetTextColour(16 + 3);
  EXPECT_EQ(rig.console.TextAttribute(), 0x83);
  rig.console.SetTextMode(259);
  EXPECT_EQ(rig.console.TextAttribute(), 0x07);
  EXPECT_EQ(rig.machine.text.Rows(), 50);
}

// The normal attribute is the one under the cursor at start-up without its
// blink bit, so the text a mode change clears to does not blink.
TEST(Console, TheNormalAttributeIsTheStartUpOneWithBlinkCleared) {
  Rig rig;
  TextScreen& text = rig.machine.text;
  text.At(text.cursorColumn, text.cursorRow).attribute = 0x9E;  // blinking yellow on blue
  rig.console.StartConsole();
  EXPECT_EQ(rig.console.TextAttribute(), 0x1E);
  // Changes the foreground first, so that finding 0x1E again shows the mode change restored the
  // normal attribute and did not merely keep the current one.
  rig.console.SetTextColour(4);
  rig.console.SetTextMode(259);
  EXPECT_EQ(rig.console.TextAttribute(), 0x1E);
  EXPECT_EQ(rig.Attribute(80, 50), 0x1E);
}

// One line-editing case: the keys typed and the line ReadLine must return. The name becomes part
// of the test's name, so it has to be unique and made of letters and digits.
struct LineCase {
  const char* name;
  const char* script;
  const char* expected;
  // GoogleTest finds this by argument-dependent lookup and prints the script for a failing case.
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.script; }
};

class ReadLineKeys : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLineKeys, EditsTheLine) {
  const LineCase& c = GetParam();
  Rig rig(c.script);
  rig.console.SetTextMode(259);
  EXPECT_EQ(rig.console.ReadLine(255), c.expected);
}

// Ctrl-S deletes one character as Backspace does, while Esc and Ctrl-A discard the whole line. F1
// arrives as 0 and a scan code; both must go, or the scan code would show up as a typed character.
INSTANTIATE_TEST_SUITE_P(
    Console, ReadLineKeys,
    ::testing::Values(LineCase{"Plain", "hello{Enter}", "hello"},
                      LineCase{"Backspace", "helo{Backspace}{Backspace}llo{Enter}", "hello"},
                      LineCase{"CtrlS", "abc{Ctrl-S}d{Enter}", "abd"},
                      LineCase{"BackspaceOnEmpty", "{Backspace}x{Enter}", "x"},
                      LineCase{"Escape", "abc{Esc}xy{Enter}", "xy"},
                      LineCase{"CtrlA", "abc{Ctrl-A}z{Enter}", "z"},
                      LineCase{"OtherControlsIgnored", "a{Tab}{Ctrl-B}{Code:0}b{Enter}", "ab"},
                      LineCase{"HighCodesKept", "{Code:130}{Code:255}{Enter}", "\x82\xFF"},
                      LineCase{"ExtendedKeyDropsItsScanCode", "a{F1}b{Enter}", "ab"},
                      LineCase{"Empty", "{Enter}", ""}),
    [](const auto& info) { return info.param.name; });

TEST(Console, ReadLineRetypesThePreviousLine) {
  // Ctrl-D retypes one character of the previous line and Ctrl-F the rest, both from the current
  // position. The last line is already longer than the previous "Xe", so its Ctrl-F adds nothing.
  Rig rig("hello{Enter}{Ctrl-D}{Ctrl-D}{Enter}X{Ctrl-F}{Enter}hello world{Ctrl-F}{Enter}");
  rig.console.SetTextMode(259);
  EXPECT_EQ(rig.console.ReadLine(255), "hello");
  EXPECT_EQ(rig.console.ReadLine(255), "he");
  EXPECT_EQ(rig.console.ReadLine(255), "Xe");  // the rest of "he" from position 2
  EXPECT_EQ(rig.console.ReadLine(255), "hello world");
  EXPECT_EQ(rig.Row(2, 1, 3), "he ");
  EXPECT_EQ(rig.Row(3, 1, 3), "Xe ");
}

TEST(Console, ReadLineKeeps126CharactersAndCutsToMaxLength) {
  // Of the 130 characters typed, the last four are refused. Ctrl-F then recalls the long line,
  // which a limit of 3 cuts to "aaa".
  Rig rig(std::string(130, 'a') + "{Enter}" + "{Ctrl-F}{Enter}abcdef{Enter}");
  rig.console.SetTextMode(259);
  EXPECT_EQ(rig.console.ReadLine(255), std::string(126, 'a'));
  EXPECT_EQ(rig.console.CursorRow(), 3);  // 126 echoed characters wrap once, then CR LF
  EXPECT_EQ(rig.console.ReadLine(3), "aaa");
  EXPECT_EQ(rig.console.ReadLine(3), "abc");
}

TEST(Console, ReadLineEchoesInTheCurrentAttributeAndErasesWithinTheRow) {
  // The 82 characters fill row 1 and put two on row 2. The third Backspace shortens the line to 79
  // but cannot erase back across the wrap, so row 1 still shows 80.
  Rig rig(std::string(82, 'q') + "{Backspace}{Backspace}{Backspace}{Enter}");
  rig.console.SetTextMode(259);
  rig.console.SetTextColour(3);
  EXPECT_EQ(rig.console.ReadLine(255), std::string(79, 'q'));
  EXPECT_EQ(rig.Row(1), std::string(80, 'q'));  // wrapped input above stays
  EXPECT_EQ(rig.Row(2, 1, 3), "   ");
  EXPECT_EQ(rig.Attribute(5, 1), 0x03);
}

TEST(Console, WaitKeyGivesExtendedKeysAsTwoCodesAndReadLineDropsThePendingOne) {
  Rig rig("{F1}x{Enter}{PgDn}");
  // Takes only the first half of F1, leaving its scan code 59 queued for ReadLine to meet.
  EXPECT_EQ(rig.console.WaitKey(), 0);
  EXPECT_EQ(rig.console.ReadLine(255), "x");  // 59 dropped
  EXPECT_EQ(rig.console.WaitKey(), 0);
  EXPECT_EQ(rig.console.WaitKey(), 81);
}

TEST(Console, CtrlBreakAtKeyReadWritesCaretCAndExits255) {
  Rig rig("ab{Break}");
  rig.console.SetTextMode(3);
  const ProgramExit exit = ExitOf([&] { rig.console.ReadLine(255); });
  EXPECT_EQ(exit.code, 255);
  EXPECT_EQ(exit.lastLine, "^C");
  // The ^C follows the echoed input on the same row, and the cursor then goes to the start of the
  // next row.
  EXPECT_EQ(rig.Row(1, 1, 5), "ab^C ");
  EXPECT_EQ(rig.console.CursorRow(), 2);
  EXPECT_EQ(rig.console.CursorColumn(), 1);
}

TEST(Console, CtrlBreakIsIgnoredByPausesAndActedOnAtTheNextOutputDroppingTypeAhead) {
  // The events fall at 100, 200 and 300 ms, so x is queued before the break and y after it. Both
  // must be dropped when the break is acted on.
  Rig rig("{Wait:100}x{Wait:100}{Break}{Wait:100}y");
  rig.console.SetTextMode(3);
  rig.console.Pause(1000);  // all three tokens happen during the pause
  EXPECT_TRUE(rig.machine.keyboard.BreakPending());
  EXPECT_EQ(rig.machine.clockMs, 1000u);
  const ProgramExit exit = ExitOf([&] { rig.console.WriteChar('!'); });
  EXPECT_EQ(exit.code, 255);
  EXPECT_FALSE(rig.machine.keyboard.HasCode());  // x and y dropped
  // The exclamation mark is missing because the break is handled before the character is written.
  EXPECT_EQ(rig.Row(1, 1, 3), "^C ");
}

TEST(Console, PausesAdvanceTheClockExactlyAndKeepKeysQueued) {
  Rig rig("{Wait:50}k");
  // The key arrives at 50 ms, yet the pause runs its full 160 ms. Two such pauses and an empty one
  // make 320, with the key still waiting.
  rig.console.Pause(160);
  rig.console.Pause(160);
  rig.console.Pause(0);
  EXPECT_EQ(rig.machine.clockMs, 320u);
  EXPECT_EQ(rig.machine.keyboard.Queued(), 1u);
  EXPECT_EQ(rig.console.WaitKey(), 'k');
}

}  // namespace
}  // namespace tyx::testing
