#include <gtest/gtest.h>

#include "app/menu_action.h"
#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

TEST(MenuAction, DispatchesBothCasesAndIgnoresEverythingElse) {
  for (int code = 0; code < 256; ++code) {
    MenuAction expected = MenuAction::Redraw;
    if (code == 'a' || code == 'A') expected = MenuAction::Apply;
    if (code == 'b' || code == 'B') expected = MenuAction::Info;
    if (code == 'q' || code == 'Q') expected = MenuAction::Quit;
    EXPECT_EQ(MenuActionFor(static_cast<std::uint8_t>(code)), expected) << code;
  }
  // Second codes of extended keys that act: F7 = 65 'A', F8 = 66 'B', PgDn = 81 'Q'.
  EXPECT_EQ(MenuActionFor(65), MenuAction::Apply);
  EXPECT_EQ(MenuActionFor(66), MenuAction::Info);
  EXPECT_EQ(MenuActionFor(81), MenuAction::Quit);
  EXPECT_EQ(MenuActionFor(59), MenuAction::Redraw);  // F1
}

TEST(Menu, LogoSpansRows92To187AndColumns72To591InRed) {
  Rig rig("{Snap:menu}");
  rig.console.StartConsole();
  rig.graphics.RegisterLinkedDriver(kVgaDriverImage);
  OpenGraphicsScreen(rig.program);
  DrawMenuScreen(rig.graphics);
  // Twelve runs of 65 cells: rows 92 + 8i to 99 + 8i, columns 72 to 591.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(rig.machine.pixels.runs[i].left, 72);
    EXPECT_EQ(rig.machine.pixels.runs[i].top, 92 + 8 * i);
    EXPECT_EQ(rig.machine.pixels.runs[i].text.size(), 65u);
  }
  int top = 480, bottom = -1, left = 640, right = -1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (rig.machine.pixels.At(x, y) != 4) continue;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  // Painted pixels stay inside that area: the underscores of line 0 sit on
  // its bottom row, the last line's strokes reach row 187.
  EXPECT_EQ(top, 99);
  EXPECT_EQ(bottom, 187);
  EXPECT_GE(left, 72);
  EXPECT_LE(right, 591);
  // The logo's vertical lines touch from one line to the next: column of
  // the bar in line 4 (character 15) is lit in every row of lines 3 to 11.
  const int barLeft = 72 + 8 * 15;
  for (int y = 124; y <= 187; ++y) {
    bool lit = false;
    for (int x = barLeft; x < barLeft + 8; ++x) lit = lit || rig.machine.pixels.At(x, y) == 4;
    EXPECT_TRUE(lit) << "row " << y;
  }
  // The menu items in white, light blue, light blue and blue.
  ASSERT_EQ(rig.machine.pixels.runs.size(), 16u);
  EXPECT_EQ(rig.machine.pixels.runs[12], (TextRun{260, 192, 15, "      Choose:"}));
  EXPECT_EQ(rig.machine.pixels.runs[13], (TextRun{260, 207, 9, "   [A] :  Apply"}));
  EXPECT_EQ(rig.machine.pixels.runs[14], (TextRun{260, 218, 9, "   [B] :  Info"}));
  EXPECT_EQ(rig.machine.pixels.runs[15], (TextRun{260, 229, 1, "   [Q] :  Quit"}));
}

// The picture's versions one drawing of the menu adds.
std::uint64_t VersionsOfOneMenu() {
  Rig rig;
  rig.console.StartConsole();
  rig.graphics.RegisterLinkedDriver(kVgaDriverImage);
  OpenGraphicsScreen(rig.program);
  const std::uint64_t before = rig.machine.pictureVersion;
  DrawMenuScreen(rig.graphics);
  return rig.machine.pictureVersion - before;
}

TEST(Menu, RunsUntilQuitAndRedrawsForEveryOtherKey) {
  for (const char* script : {"q", "Q", "x{F1}{Esc}1q", "{PgDn}"}) {
    Rig rig(script);
    EXPECT_EQ(RunProgram(rig.program), 0) << script;
    EXPECT_EQ(rig.host.TokensLeft(), 0u) << script;
    EXPECT_EQ(rig.machine.pixels.runs.size(), 16u) << script;  // redrawn over itself
  }
  // A redraw over the same runs leaves the runs as they were, so the
  // picture's versions count the drawings: one more menu for each key that
  // does nothing, with the menu waiting again once the keys have run out.
  const auto versionsWhenTheKeysRanOut = [](const char* script) {
    Rig rig(script);
    EXPECT_EQ(ExitOf([&] { RunProgram(rig.program); }).code, kExitScriptEnded) << script;
    EXPECT_FALSE(rig.machine.keyboard.HasCode()) << script;
    return rig.machine.pictureVersion;
  };
  const std::uint64_t oneMenu = VersionsOfOneMenu();
  ASSERT_GT(oneMenu, 0u);
  const std::uint64_t firstMenu = versionsWhenTheKeysRanOut("");
  struct Keys {
    const char* script;
    std::uint64_t redraws;
  };
  // F1 is read as two keys, its 0 and its scan code: two redraws.
  for (const Keys keys : {Keys{"x", 1}, Keys{"{F1}", 2}, Keys{"x{F1}{Esc}1", 5}}) {
    EXPECT_EQ(versionsWhenTheKeysRanOut(keys.script) - firstMenu, keys.redraws * oneMenu) << keys.script;
  }
}

TEST(Menu, AFailedOpenEndsAtTheFirstSetColour) {
  Rig rig("q");
  rig.console.StartConsole();
  rig.graphics.Initialise();  // no driver registered
  const ProgramExit exit = ExitOf([&] { OpenGraphicsScreen(rig.program); });
  EXPECT_EQ(exit.code, 1);
}

}  // namespace
}  // namespace tyx::testing
