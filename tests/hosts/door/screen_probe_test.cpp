// The start's questions to the caller's terminal and what the answers mean:
// the size, and UTF-8 or code page 437 from how far one character moved the
// cursor.
#include "hosts/door/screen_probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/door/door_startup.h"

namespace tyx::testing {
namespace {

// The size question sends the cursor towards 255;255 and asks where it stopped. The character
// question goes to row 2, column 1, writes three bytes that are a single character in UTF-8, and
// asks again. The size comes first, and the reports are matched to the questions in that order.
TEST(ScreenProbe, AsksForWhatItNeeds) {
  EXPECT_EQ(ScreenProbe(true, true).Query(), "\x1B[255;255H\x1B[6n\x1B[2H\xE2\xA3\xBF\x1B[6n");
  EXPECT_EQ(ScreenProbe(true, false).Query(), "\x1B[255;255H\x1B[6n");  // today's question alone
  EXPECT_EQ(ScreenProbe(false, true).Query(), "\x1B[2H\xE2\xA3\xBF\x1B[6n");
  EXPECT_EQ(ScreenProbe(false, false).Query(), "");
}

TEST(ScreenProbe, TheCursorsMoveDecidesTheCharacterSet) {
  using Reports = std::vector<std::pair<int, int>>;  // (row, column) as they come
  const struct {
    const char* name;
    // When false, the first report already answers the character question.
    bool askSize;
    Reports reports;
    // True once as many reports came as questions were asked, even if a report makes no sense.
    bool answered;
    // From column 1, one UTF-8 character ends at column 2, or 3 if drawn wide; three code page 437
    // characters end at column 4. Column 1, another row or no report leaves code page 437.
    TerminalCharset charset;
  } cases[] = {
      {"a UTF-8 terminal", true, {{25, 80}, {2, 2}}, true, TerminalCharset::Utf8},
      {"a code page 437 terminal", true, {{25, 80}, {2, 4}}, true, TerminalCharset::Cp437},
      {"drawn wide", true, {{50, 132}, {2, 3}}, true, TerminalCharset::Utf8},
      {"no answer at all", true, {}, false, TerminalCharset::Cp437},
      {"only the size answered", true, {{25, 80}}, false, TerminalCharset::Cp437},
      {"not moved", true, {{25, 80}, {2, 1}}, true, TerminalCharset::Cp437},
      {"on another row: no sense", true, {{25, 80}, {7, 2}}, true, TerminalCharset::Cp437},
      {"a size beyond any screen", true, {{9999, 9999}, {2, 2}}, true, TerminalCharset::Utf8},
      {"a window of 65535x65535", true, {{65535, 65535}, {2, 2}}, true, TerminalCharset::Utf8},
      {"a nonsense size", true, {{0, -3}, {2, 4}}, true, TerminalCharset::Cp437},
      {"size from the drop file: one question", false, {{2, 2}}, true, TerminalCharset::Utf8},
      {"extra reports are ignored", true, {{25, 80}, {2, 2}, {2, 4}}, true, TerminalCharset::Utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenProbe probe(c.askSize, true);
    // A report does not say which question it answers, so the order of these calls decides it.
    for (const auto& [row, column] : c.reports) probe.TakeCursorPosition(row, column);
    EXPECT_EQ(probe.Answered(), c.answered);
    EXPECT_EQ(probe.Charset(), c.charset);
  }
}

TEST(ScreenProbe, NotAskingTheCharacterSetMeansCodePage437) {
  ScreenProbe probe(true, false);
  probe.TakeCursorPosition(25, 80);
  // With the size alone asked, one report is enough.
  EXPECT_TRUE(probe.Answered());
  probe.TakeCursorPosition(1, 2);  // a stray report is no answer to an unasked question
  EXPECT_EQ(probe.Charset(), TerminalCharset::Cp437);
}

// The terminal's answer to where the cursor stops when sent to 255;255.
TEST(DoorScreen, TheScreenIsWhereTheCursorStoppedUnlessItWentBeyondAnyScreen) {
  const struct {
    // Column first and counted from 0, while the terminal reports the row first and from 1: an
    // answer of 25;80 is {79, 24} here and means 80x25.
    std::optional<CellPosition> answer;  // from 0
    // 255 is the largest size taken in either direction. One direction beyond it drops both: {255,
    // 24} would be 256 columns, and gives 80x25.
    CellSize size;
  } cases[] = {
      {CellPosition{79, 24}, {80, 25}},      {CellPosition{131, 49}, {132, 50}},
      {CellPosition{39, 11}, {40, 12}},      {CellPosition{254, 254}, {255, 255}},
      {CellPosition{9998, 9998}, {80, 25}},  // "9999;9999": a cursor nothing stopped
      {CellPosition{79, 9998}, {80, 25}},    {CellPosition{255, 24}, {80, 25}},
      {std::nullopt, {80, 25}},
  };
  for (const auto& c : cases) {
    const CellSize size = CallerScreenSize(c.answer);
    // Turned back into the terminal's own row;column from 1, so {79, 24} is shown as 25;80.
    EXPECT_EQ(size, c.size) << (c.answer ? std::to_string(c.answer->row + 1) + ";" + std::to_string(c.answer->column + 1)
                                         : "no answer")
                            << " gave " << size.columns << "x" << size.rows;
  }
}

}  // namespace
}  // namespace tyx::testing
