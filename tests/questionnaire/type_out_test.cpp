/*
 * Checks the typed-out text at two levels. TypeOutStepAt is tested as a plan of moves and colours
 * without a console, and TypeOut on a rig, where TypeAt returns the row, cursor and clock it
 * leaves. The odd results expected on screen follow from one rule: a move back that would pass the
 * left edge is ignored, so the writes of that step go where the cursor stands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "questionnaire/type_out.h"
#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

constexpr int kFinal = 9;
constexpr std::uint8_t kFinalAttr = 0x09, kCyanAttr = 0x03, kLightCyanAttr = 0x0B, kWhiteAttr = 0x0F;

// A text of n characters takes n + 3 steps. At step i character k has age i - k and is written in
// 15, 11, 3 and then the final colour for ages 0 to 3; so step 4 of a five-character text writes
// characters 1 to 4 in 9, 3, 11 and 15. The move back is 3, shrinking to 2 and 1 in the last two
// steps, when fewer characters are still fading.
TEST(TypeOutPlan, MovesBackAndWritesDownTheFadeLadder) {
  using W = TypeOutWrite;
  struct Case {
    std::size_t i, n;
    int back;
    std::vector<W> writes;
  };
  const Case cases[] = {
      {1, 5, 3, {{1, 15}}},
      {2, 5, 3, {{1, 11}, {2, 15}}},
      {3, 5, 3, {{1, 3}, {2, 11}, {3, 15}}},
      {4, 5, 3, {{1, kFinal}, {2, 3}, {3, 11}, {4, 15}}},
      {5, 5, 3, {{2, kFinal}, {3, 3}, {4, 11}, {5, 15}}},
      {6, 5, 3, {{3, kFinal}, {4, 3}, {5, 11}}},
      {7, 5, 2, {{4, kFinal}, {5, 3}}},
      {8, 5, 1, {{5, kFinal}}},
      {1, 1, 3, {{1, 15}}},
      {2, 1, 3, {{1, 11}}},
      {3, 1, 2, {{1, 3}}},
      {4, 1, 1, {{1, kFinal}}},
      {1, 0, 3, {}},
      {2, 0, 2, {}},
      {3, 0, 1, {}},
  };
  for (const Case& c : cases) {
    const TypeOutStep step = TypeOutStepAt(c.i, c.n, kFinal);
    EXPECT_EQ(step.back, c.back) << "i=" << c.i << " n=" << c.n;
    // The first count entries of writes belong to the step; the rest is left out of the
    // comparison.
    EXPECT_EQ(std::vector<W>(step.writes.begin(), step.writes.begin() + step.count), c.writes)
        << "i=" << c.i << " n=" << c.n;
  }
}

struct Typed {
  std::string row;  // the whole row, 80 cells
  std::vector<std::uint8_t> attributes;
  int cursorColumn = 0;
  int cursorRow = 0;
  std::uint64_t clockMs = 0;
};

// Types text from (column, row 5) on a blank 80x50 screen in the normal
// colour, then reads back the row.
Typed TypeAt(int column, const std::string& text) {
  Rig rig;
  rig.console.SetTextMode(259);
  rig.console.MoveCursor(column, 5);
  TypeOut(rig.console, text, kFinal);
  Typed typed{rig.Row(5), {}, rig.console.CursorColumn(), rig.console.CursorRow(), rig.machine.clockMs};
  for (int c = 1; c <= 80; ++c) typed.attributes.push_back(rig.Attribute(c, 5));
  // An empty text writes nothing, so nothing is claimed about the colour then.
  if (!text.empty()) {
    EXPECT_EQ(rig.console.TextAttribute(), kFinalAttr) << "the final colour is left current";
  }
  return typed;
}

// What a row shows: `cells` from column 1, the rest blank in the normal attribute.
std::string RowOf(const std::string& cells) { return cells + std::string(80 - cells.size(), ' '); }

// From column 3 the first move back, to column 0, is ignored and A goes to column 3. The second
// reaches column 1 and writes A and B there; the third is ignored again, so ABC starts at column 3
// and the two strays keep 0x0B and 0x0F. From column 40 the moves succeed, to 37, 35 and 34, and
// the text settles at 34.
TEST(TypeOut, LandsByTheStartingColumnWithStrayCellsFrom3And6) {
  const std::string text = "ABCDEFGH";
  struct Case {
    int start, lands;
    bool strays;
  };
  const Case cases[] = {{1, 1, false}, {2, 2, false}, {3, 3, true},  {4, 1, false},  {5, 2, false},
                        {6, 3, true},  {7, 1, false}, {9, 3, false}, {40, 34, false}, {70, 64, false}};
  for (const Case& c : cases) {
    const Typed typed = TypeAt(c.start, text);
    std::string expected(80, ' ');
    std::vector<std::uint8_t> attributes(80, kNormalAttribute);
    if (c.strays) {
      expected.replace(0, 2, "AB");
      attributes[0] = kLightCyanAttr;
      attributes[1] = kWhiteAttr;
    }
    expected.replace(c.lands - 1, text.size(), text);
    for (std::size_t k = 0; k < text.size(); ++k) attributes[c.lands - 1 + k] = kFinalAttr;
    EXPECT_EQ(typed.row, expected) << "start " << c.start;
    EXPECT_EQ(typed.attributes, attributes) << "start " << c.start;
    EXPECT_EQ(typed.cursorColumn, c.lands + 8) << "start " << c.start;
    EXPECT_EQ(typed.cursorRow, 5);
    EXPECT_EQ(typed.clockMs, (8u + 3u) * 160u);
  }
}

// X from column 1: the first two moves back are ignored, so X is written in columns 1 and 2, then
// the moves of 2 and 1 return to column 1 for the last two colours. Column 2 keeps 0x0B, and the
// cursor ends there.
TEST(TypeOut, ShortTextsLeaveTheirQuirks) {
  struct Case {
    int start;
    std::string text;
    std::string cells;  // from column 1
    std::vector<std::uint8_t> attributes;
    int cursorColumn;
  };
  const auto F = kFinalAttr, L = kLightCyanAttr, W = kWhiteAttr, N = kNormalAttribute;
  const Case cases[] = {
      {1, "X", "XX", {F, L}, 2},
      {1, "XY", "XYY", {F, F, W}, 3},
      {1, "XYZ", "XYZ", {F, F, F}, 4},
      {4, "XYZ", "XYZ", {F, F, F}, 4},
      // From column 7 on, short texts leave copies of their first characters to the right.
      {10, "X", "   XX X", {N, N, N, F, L, N, W}, 5},
      {10, "XY", "   XYYX", {N, N, N, F, F, W, W}, 6},
      {10, "XYZ", "   XYZX", {N, N, N, F, F, F, W}, 7},
  };
  for (Case c : cases) {
    const Typed typed = TypeAt(c.start, c.text);
    EXPECT_EQ(typed.row, RowOf(c.cells)) << c.start << " " << c.text;
    c.attributes.resize(80, N);
    EXPECT_EQ(typed.attributes, c.attributes) << c.start << " " << c.text;
    EXPECT_EQ(typed.cursorColumn, c.cursorColumn) << c.start << " " << c.text;
    EXPECT_EQ(typed.clockMs, (c.text.size() + 3) * 160) << c.start << " " << c.text;
  }
}

// The moves are 3, 2 and 1: from 8 they reach 5, 3 and 2; from 5 the first reaches 2, the second
// is ignored and the third ends at 1.
TEST(TypeOut, EmptyTextOnlyMovesLeftWhereTheWindowAllows) {
  struct Case {
    int start, ends;
  };
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{5, 1}, Case{6, 1}, Case{8, 2}, Case{80, 74}}) {
    const Typed typed = TypeAt(c.start, "");
    EXPECT_EQ(typed.row, std::string(80, ' ')) << c.start;
    EXPECT_EQ(typed.cursorColumn, c.ends) << c.start;
    EXPECT_EQ(typed.clockMs, 480u);
  }
}

TEST(TypeOut, TextReachingColumn80RepeatsItsLastThreeCellsOnTheNextRow) {
  std::string text;
  for (int k = 0; k < 85; ++k) text.push_back(static_cast<char>('!' + k));

  // 79 characters from column 1 land cleanly, the cursor in column 80.
  const Typed clean = TypeAt(1, text.substr(0, 79));
  EXPECT_EQ(clean.row, text.substr(0, 79) + " ");
  EXPECT_EQ(std::vector<std::uint8_t>(clean.attributes.begin(), clean.attributes.begin() + 79),
            std::vector<std::uint8_t>(79, kFinalAttr));
  EXPECT_EQ(clean.cursorColumn, 80);
  EXPECT_EQ(clean.cursorRow, 5);

  // Longer: the write into column 80 wraps, the next move back is ignored,
  // and the text goes on from column 1 of the next row.
  Rig rig;
  rig.console.SetTextMode(259);
  rig.console.MoveCursor(1, 5);
  TypeOut(rig.console, text, kFinal);
  EXPECT_EQ(rig.Row(5), text.substr(0, 80));
  for (int c = 1; c <= 77; ++c) EXPECT_EQ(rig.Attribute(c, 5), kFinalAttr) << c;
  // Step 80 writes characters 77 to 80 and wraps the cursor, so 78 to 80 are stuck at its colours.
  // Step 81 starts with character 78 in row 6, where the fade is completed.
  EXPECT_EQ(rig.Attribute(78, 5), kCyanAttr);
  EXPECT_EQ(rig.Attribute(79, 5), kLightCyanAttr);
  EXPECT_EQ(rig.Attribute(80, 5), kWhiteAttr);
  EXPECT_EQ(rig.Row(6), RowOf(text.substr(77)));
  for (int c = 1; c <= 8; ++c) EXPECT_EQ(rig.Attribute(c, 6), kFinalAttr) << c;
  EXPECT_EQ(rig.console.CursorColumn(), 9);
  EXPECT_EQ(rig.console.CursorRow(), 6);
}

}  // namespace
}  // namespace tyx::testing
