// Drives the built program through the headless host.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/binary_support.h"

namespace tyx::testing {
namespace {

TEST(Binary, HeadlessRunWritesTheMenuSnapshotAndQuits) {
  const auto dir = FreshDirectory("menu");
  // The x only makes the menu redraw, so the snapshot shows a menu drawn over itself. The test
  // does not create the snaps folder; the program has to.
  const RunResult run = RunBinary({"--display=headless", "--keys=x{Snap:menu}q", "--snapshots=" + (dir / "snaps").string()}, dir);
  EXPECT_EQ(run.exitCode, 0) << run.output;

  const IndexedFrame menu = ReadIndexedPng(dir / "snaps/menu.png");
  // The size must hold before the loops below read pixels by fixed coordinates.
  ASSERT_EQ(menu.width, 640);
  ASSERT_EQ(menu.height, 480);
  // Red counts as logo wherever it stands. Any other colour must lie at column 260 or beyond in
  // rows 192 to 236: the first menu item starts at row 192, and the last at 229 is 8 rows high.
  int red = 0, other = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int colour = menu.At(x, y);
      if (colour == 4) ++red;
      else if (colour != 0 && (y < 192 || y > 236 || x < 260)) ++other;
    }
  }
  EXPECT_GT(red, 500);  // the logo
  EXPECT_EQ(other, 0);  // nothing outside the logo and the menu items
  const std::string json = ReadFile(dir / "snaps/menu.json");
  EXPECT_NE(json.find("\"mode\": \"graphics\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"text\": \"   [A] :  Apply\""), std::string::npos) << json;
  // No token in the script asks for this picture; it is written as the program ends.
  EXPECT_TRUE(std::filesystem::exists(dir / "snaps/exit.png"));
  std::filesystem::remove_all(dir);
}

TEST(Binary, ARunOutScriptWritesEndAndExits124) {
  const auto dir = FreshDirectory("end");
  // The x redraws the menu, which then waits for a key the script no longer has. That end leaves
  // two dumps, end and exit, and a code of its own instead of 0.
  const RunResult run = RunBinary({"--display=headless", "--keys=x", "--snapshots=" + dir.string()}, dir);
  EXPECT_EQ(run.exitCode, 124);
  EXPECT_NE(run.output.find("key script ended"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "end.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "exit.json"));
  std::filesystem::remove_all(dir);
}

TEST(Binary, WrongOptionsAndScriptsExit64NamingTheFault) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // Each case pairs a command line with a piece of the message that must name the fault, so the
  // rest of the wording is free to change.
  const Case cases[] = {
      {{"--frobnicate"}, "frobnicate"},
      {{"--display=vga"}, "vga"},
      {{"--display=headless"}, "key script"},
      {{"--display=headless", "--keys=a{Bogus}"}, "unknown key name"},
      {{"--display=headless", "--keys=q", "--keys-file=/nonexistent"}, "--keys"},
      {{"--keys=q"}, "--display=headless"},
  };
  const auto dir = FreshDirectory("usage");
  for (const Case& c : cases) {
    const RunResult run = RunBinary(c.arguments, dir);
    EXPECT_EQ(run.exitCode, 64) << c.arguments[0];
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  // Asking for help is no usage error: it ends with 0, not 64.
  const RunResult help = RunBinary({"--help"}, dir);
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--display", "--keys", "--keys-file", "--snapshots", "--real-time", "--version"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tyx::testing
