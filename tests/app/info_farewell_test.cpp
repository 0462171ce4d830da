/*
 * Checks the information page and the farewell that ends the program. The page tests build its
 * lines from three settings, compare them with the recorded text runs, then scan the pixels to see
 * that the painting agrees. The farewell tests run the whole program on a key script, with a host
 * that copies the credit off the screen and a simulated clock that gives exact times.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/build_settings.h"
#include "app/info_screen.h"
#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

TEST(InfoScreen, KeepsTheFixedTextAroundTheBuildSettings) {
  struct Case {
    const char* number;
    const char* line4;
  };
  // The number's field is 15 wide: 14 characters get one space of padding, 15 fill it, 17 are cut
  // to 15 and none leaves blanks, so WHQ keeps its column.
  const Case cases[] = {
      {"+46-8-555-0196", "2.  Upload the zip-file to :  DEEP WELL      +46-8-555-0196  WHQ"},
      {"+46-8-555-01967", "2.  Upload the zip-file to :  DEEP WELL      +46-8-555-01967 WHQ"},
      {"+46-8-555-0196-99", "2.  Upload the zip-file to :  DEEP WELL      +46-8-555-0196- WHQ"},
      {"", "2.  Upload the zip-file to :  DEEP WELL                      WHQ"},
  };
  for (const Case& c : cases) {
    const auto lines = InfoLines(c.number, "a@b", "c@d");
    EXPECT_EQ(lines[3].text, c.line4) << c.number;
    EXPECT_EQ(lines[7].text, "    OR you can e-mail it to Hexfern : a@b");
    EXPECT_EQ(lines[8].text, "                         or to z4rk : c@d");
  }
}

TEST(InfoScreen, DrawsTwelveLightBlueLinesAtX70UntilAKeyThenClears) {
  Rig rig;
  rig.console.StartConsole();
  rig.graphics.Initialise();
  rig.graphics.RegisterLinkedDriver(kVgaDriverImage);
  OpenGraphicsScreen(rig.program);
  DrawMenuScreen(rig.graphics);
  // With no script the wait for a key throws, so the page's own clearing is not reached and its
  // lines stay to be examined.
  EXPECT_EQ(ExitOf([&] { ShowInfoScreen(rig.console, rig.graphics); }).code, kExitScriptEnded);  // waits for its key

  const auto lines = InfoLines(kBuildBbsNumber, kBuildContact1Email, kBuildContact2Email);
  const int ys[] = {72, 90, 101, 117, 128, 139, 150, 161, 172, 188, 199, 210};
  ASSERT_EQ(rig.machine.pixels.runs.size(), 12u);  // the menu is gone
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(lines[i].y, ys[i]);
    EXPECT_EQ(rig.machine.pixels.runs[i], (TextRun{70, ys[i] - 8, 9, lines[i].text})) << i;
  }
  EXPECT_EQ(lines[0].text, " Okay,. do like this after you have answered the questions truly.");
  EXPECT_EQ(lines[11].text, "    You will hear from us after about a week, depends on how we feel.");
  // Every lit pixel is LightBlue, inside a line's band of rows y - 8 to y - 1.
  std::vector<int> litPerLine(12, 0);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int colour = rig.machine.pixels.At(x, y);
      if (colour == 0) continue;
      EXPECT_EQ(colour, 9) << x << "," << y;
      int line = -1;
      // Lines start at least 11 rows apart and are 8 high, so no row belongs to two. For a stray
      // pixel line stays -1, and the assertion stops the test before that could index the counts.
      for (int i = 0; i < 12; ++i) {
        if (y >= ys[i] - 8 && y < ys[i] && x >= 70) line = i;
      }
      ASSERT_GE(line, 0) << "stray pixel at " << x << "," << y;
      ++litPerLine[line];
    }
  }
  for (int i = 0; i < 12; ++i) EXPECT_GT(litPerLine[i], 100) << i;

  Rig keyed("x");
  keyed.console.StartConsole();
  keyed.graphics.Initialise();
  keyed.graphics.RegisterLinkedDriver(kVgaDriverImage);
  OpenGraphicsScreen(keyed.program);
  ShowInfoScreen(keyed.console, keyed.graphics);
  EXPECT_TRUE(keyed.machine.pixels.runs.empty());
  for (const std::uint8_t pixel : keyed.machine.pixels.Pixels()) ASSERT_EQ(pixel, 0);
}

// The script holds no q: the page must take only PgDn's first code, so that the menu reads Q and
// quits. Were both taken, the script would run out instead.
TEST(InfoScreen, AnExtendedKeyLeavesItsSecondCodeForTheMenu) {
  Rig rig("b{PgDn}");  // PgDn's second code is Q
  EXPECT_EQ(RunProgram(rig.program), 0);
  EXPECT_EQ(rig.host.TokensLeft(), 0u);
  EXPECT_EQ(rig.machine.mode, VideoMode::Text80x25);
}

// Notes row 1 of the screen when the farewell's last pause begins.
class CreditWatcher : public HeadlessHost {
 public:
  explicit CreditWatcher(std::string_view script) : HeadlessHost(ScriptOptions(script)) {}
  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override {
    // Of the farewell's pauses only the last is 2000 ms long. The copy comes before the base call,
    // because afterwards the program clears the screen and leaves 80x50.
    if (deadlineMs - machine.clockMs == 2000) {
      for (int c = 0; c < 16; ++c) {
        credit.push_back(static_cast<char>(machine.text.At(c, 0).ch));
        attributes.push_back(machine.text.At(c, 0).attribute);
      }
      mode = machine.mode;
    }
    return HeadlessHost::PauseUntil(machine, deadlineMs);
  }
  std::string credit;
  std::vector<std::uint8_t> attributes;
  // Starts as a mode the test does not expect, so a pause that never came fails the check.
  VideoMode mode = VideoMode::Graphics;
};

TEST(Farewell, TypesTheCreditThenLeavesAClear80x25Screen) {
  CreditWatcher host("q{Wait:100}x{Wait:3000}{F1}");
  MemoryFileSystem files;
  MemoryOutput output;
  ProgramSession session(host, files, output);
  const Machine& machine = session.machine();
  EXPECT_EQ(RunProgram(session.program()), 0);

  EXPECT_EQ(host.credit, "  dRUb/TYX '96  ");
  EXPECT_EQ(host.attributes, std::vector<std::uint8_t>({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 7, 7}));
  EXPECT_EQ(host.mode, VideoMode::Text80x50);
  // The credit is 14 characters with its two leading spaces, and a type-out takes n + 3 steps,
  // hence 17 of 160 ms: 1600 + 2720 + 2000 = 6320 ms in all.
  EXPECT_EQ(machine.clockMs, 1600u + 17u * 160u + 2000u);
  EXPECT_EQ(machine.mode, VideoMode::Text80x25);
  EXPECT_FALSE(session.graphics().IsOpen());
  for (const TextCell& cell : machine.text.Cells()) ASSERT_EQ(cell, (TextCell{' ', kNormalAttribute}));
  EXPECT_EQ(machine.keyboard.Queued(), 2u) << "keys typed meanwhile are never read";
}

TEST(Farewell, CtrlBreakActsOnlyBeforeTheLastPause) {
  struct Case {
    int atMs;
    int exitCode;
  };
  // 0-1600 the first pause, 1600-4320 the credit, then the last pause.
  for (const Case c : {Case{1000, 255}, Case{3000, 255}, Case{4400, 0}, Case{6000, 0}}) {
    // The last pause runs from 4320 to 6320 ms, so 4400 and 6000 both fall inside it.
    Rig rig("q{Wait:" + std::to_string(c.atMs) + "}{Break}");
    int code = -1;
    try {
      code = RunProgram(rig.program);
    } catch (const ProgramExit& exit) {
      code = exit.code;
    }
    EXPECT_EQ(code, c.exitCode) << c.atMs;
  }
}

}  // namespace
}  // namespace tyx::testing
