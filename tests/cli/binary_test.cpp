// Drives the built program through the headless host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/host_shared/posix/test_file_systems.h"
#include "tests/support/binary_support.h"

namespace tyx::testing {
namespace {

// The x does nothing on the menu but redraw it, so the snapshot is taken of a menu drawn a second
// time over itself, and the q after it must still reach the program for the exit code to be 0.
TEST(Binary, HeadlessRunWritesTheMenuSnapshotAndQuits) {
  const auto dir = FreshDirectory("menu");
  // The snaps folder is not created by the test: the picture and dump read below show that the
  // program ends up with a folder it can write to.
  const RunResult run = RunBinary({"--display=headless", "--keys=x{Snap:menu}q", "--snapshots=" + (dir / "snaps").string()}, dir);
  EXPECT_EQ(run.exitCode, 0) << run.output;

  const IndexedFrame menu = ReadIndexedPng(dir / "snaps/menu.png");
  ASSERT_EQ(menu.width, 640);
  ASSERT_EQ(menu.height, 480);
  int red = 0, other = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int colour = menu.At(x, y);
      // Red counts wherever it lies; what is left must be black or inside the area of the menu
      // items. Their runs start at column 260 and at rows 192 to 229, and cells are 8 pixels high,
      // so the last item ends on row 229 + 7 = 236. A white pixel at (259, 200) would count as
      // other, one at (260, 200) would not.
      if (colour == 4) ++red;
      else if (colour != 0 && (y < 192 || y > 236 || x < 260)) ++other;
    }
  }
  EXPECT_GT(red, 500);  // the logo
  EXPECT_EQ(other, 0);  // nothing outside the logo and the menu items
  const std::string json = ReadFile(dir / "snaps/menu.json");
  EXPECT_NE(json.find("\"mode\": \"graphics\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"text\": \"   [A] :  Apply\""), std::string::npos) << json;
  // The script asks only for the menu snapshot; the exit one is written by quitting itself.
  EXPECT_TRUE(std::filesystem::exists(dir / "snaps/exit.png"));
  std::filesystem::remove_all(dir);
}

// With no q in the script the menu is still waiting when the keys run out. That ending has its own
// code, 124, so a script that stops short cannot pass for a normal quit, and it leaves two
// snapshots: end for the running out and exit for the program's end.
TEST(Binary, ARunOutScriptWritesEndAndExits124) {
  const auto dir = FreshDirectory("end");
  const RunResult run = RunBinary({"--display=headless", "--keys=x", "--snapshots=" + dir.string()}, dir);
  EXPECT_EQ(run.exitCode, 124);
  EXPECT_NE(run.output.find("key script ended"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "end.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "exit.json"));
  std::filesystem::remove_all(dir);
}

// What reached the terminal acts on it only through control bytes: none but
// the line ends may come out.
bool HasControlBytes(const std::string& output) {
  // The cast matters where char is signed: byte 0xFF would be -1 there, below 0x20, and count as a
  // control byte, while as unsigned it is 255. Carriage return, tab and escape all count; only the
  // newline is let through.
  return std::any_of(output.begin(), output.end(),
                     [](char ch) { return (static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7F; });
}

// Every case must end with 64 before any menu runs, and its message is checked by a fragment, so
// the wording around the fragment may change freely.
TEST(Binary, WrongOptionsAndScriptsExit64SayingWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // Cases about another option carry a valid --keys=q where headless needs one, so the missing
  // script is not what gets reported. In the case with \xff the letter a is byte 1 and the bad
  // byte is byte 2; the quotation starts at the bad byte and stops after twelve bytes, which is
  // why it ends in RE and not RED. /dev/zero never ends, so that case can finish only if reading
  // stops at the size limit.
  const Case cases[] = {
      {{"--frobnicate"}, "there is no option --frobnicate"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--display=vga"}, "--display=vga is not a display: choose window, terminal, headless or door"},
      {{"--display=1"}, "--display=1 is not a display"},
      {{"--display"}, "--display needs a value: --display=window|terminal|headless"},
      {{"--display=headless", "--display=window"}, "--display is given more than once"},
      {{"--colours=256"}, "--colours=256 is not a colour depth: choose 16 or 24bit"},
      {{"--display=headless", "--keys=q", "--colours=16"}, "--colours is for the terminal display"},
      {{"--display=window", "--colors=24bit"}, "--colours is for the terminal display"},
      {{"--look=crt"}, "--look=crt is not a look: choose sharp or monitor"},
      {{"--scale=2"}, "--scale=2 is not a way to scale: choose sharp or integer"},
      {{"--bell=loud"}, "--bell=loud is not a bell: choose speaker or off"},
      {{"--bell=off", "--bell=speaker"}, "--bell is given more than once"},
      {{"--display=terminal", "--look=monitor"}, "--look is for the window display; it cannot go with --display=terminal"},
      {{"--display=headless", "--keys=q", "--fullscreen"}, "--fullscreen is for the window display; it cannot go with --display=headless"},
      {{"--display=door", "--scale=integer"}, "--scale is for the window display"},
      {{"--display=headless"}, "needs a key script"},
      {{"--display=headless", "--keys="}, "--keys needs a value: --keys=SCRIPT"},
      {{"--display=headless", "--keys=a{Bogus}"}, "unknown key name"},
      {{"--display=headless", "--keys=q", "--keys-file=/nonexistent"}, "--keys and --keys-file cannot be used together"},
      {{"--display=headless", "--keys-file=/nonexistent"}, "\"/nonexistent\": No such file or directory"},
      {{"--display=headless", "--keys-file=/dev/zero"}, "longer than 1048576 bytes"},
      {{"--display=headless", "--keys={Snap:menu}q"}, "({Snap:menu}) but there is no folder for it: add --snapshots=DIR"},
      {{"--display=headless", "--keys=q", "--snapshots=/proc"}, "cannot write snapshots to the folder \"/proc\""},
      {{"--keys=q"}, "--keys needs --display=headless"},
      {{"--snapshots=out"}, "--snapshots needs --display=headless"},
      // Outside bytes are quoted escaped, never sent to the terminal as they are.
      {{"--display=headless", "--keys=a\xff\x1b[2J\x1b[31mRED"}, "(\"\\xff\\x1b[2J\\x1b[31mRE\"): byte 2 (\\xff)"},
      {{"--display=\x1b[31m"}, "--display=\\x1b[31m is not a display"},
      {{"--frob\x1b]0;x\x07"}, "there is no option --frob\\x1b]0;x\\x07"},
  };
  const auto dir = FreshDirectory("usage");
  for (const Case& c : cases) {
    const RunResult run = RunBinary(c.arguments, dir);
    EXPECT_EQ(run.exitCode, 64) << c.arguments[0];
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    // Checked for all cases, since any message may quote an argument; the escaped cases at the end
    // of the table are the ones that put raw escape bytes in.
    EXPECT_FALSE(HasControlBytes(run.output)) << run.output;
  }
  std::filesystem::remove_all(dir);
}

TEST(Binary, HelpNamesTheChoicesAndAnOutputThatFailsIsAnError) {
  const auto dir = FreshDirectory("help");
  const RunResult help = RunBinary({"--help"}, dir);
  EXPECT_EQ(help.exitCode, 0);
  for (const char* shown : {"--display window|terminal|headless", "--keys SCRIPT", "--keys-file FILE",
                            "--snapshots DIR", "--real-time", "--colours,--colors 16|24bit", "--version",
                            "--scale sharp|integer", "--look sharp|monitor", "--bell speaker|off", "--fullscreen"}) {
    EXPECT_NE(help.output.find(shown), std::string::npos) << shown << "\n" << help.output;
  }
  // It ends with the keys and where to read more.
  EXPECT_NE(help.output.find("\nKeys:\n"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("Ctrl+Shift+V"), std::string::npos) << help.output;
  // Compares the tail, not just any occurrence, so text added after the pointer to the manual page
  // fails here.
  EXPECT_EQ(help.output.substr(help.output.size() - std::string("See man tyx-apply\n").size()), "See man tyx-apply\n")
      << help.output;
  EXPECT_EQ(help.output.find("ENUM"), std::string::npos) << help.output;

  for (const char* option : {"--help", "--version"}) {
    // Writes to /dev/full fail with "no space left", as on a full disk. The parentheses keep the
    // redirection to the program's standard output, so the complaint on standard error still
    // reaches the captured output, which must hold that one line and nothing else.
    const RunResult full = RunCommand("(" + ShellQuote(TYX_APPLY_BINARY) + " " + option + " >/dev/full)");
    EXPECT_EQ(full.exitCode, 74) << option;
    EXPECT_EQ(full.output, "tyx-apply: cannot write to standard output: No space left on device\n") << option;
  }
  std::filesystem::remove_all(dir);
}

// The quit itself succeeds, but a snapshot that could not be written must turn the 0 into 74, or a
// calling script would miss the loss.
TEST(Binary, AQuitWhoseExitSnapshotFailsEndsWith74) {
  const auto dir = FreshDirectory("exitsnap");
  // A directory in the way stops the write even for root, whom file permissions would not hold
  // back.
  std::filesystem::create_directories(dir / "exit.json");  // takes the dump's name
  const RunResult run = RunBinary({"--display=headless", "--keys=q", "--snapshots=" + dir.string()}, dir);
  EXPECT_EQ(run.exitCode, 74) << run.output;
  EXPECT_NE(run.output.find("exit.json\": Is a directory"), std::string::npos) << run.output;
  // Picture and dump stand or fall together: with the dump impossible, no picture may remain
  // alone.
  EXPECT_FALSE(std::filesystem::exists(dir / "exit.png"));
  std::filesystem::remove_all(dir);
}

TEST(Binary, ASnapshotFolderThatFillsUpEndsWith74AndNoHalfSnapshot) {
  const auto work = FreshDirectory("snapfull");
  // A file system of its own makes the disk really run full without touching the machine's. Where
  // it cannot be set up, Failure() says why and the test is skipped, not failed.
  const PrivateTmpfs tmpfs(work, "32k");
  if (!tmpfs.Failure().empty()) {
    std::filesystem::remove_all(work);
    GTEST_SKIP() << tmpfs.Failure();
  }
  const std::filesystem::path dir = tmpfs.Path();
  // One page left: the check at the start passes, the menu's picture fits,
  // its text dump does not.
  std::ofstream(dir / "filler", std::ios::binary) << std::string(28 * 1024, '\0');
  // The q is never acted on: the failed snapshot ends the run first, and the exact comparison
  // below allows a single message, with none about an exit snapshot.
  const RunResult run = RunBinary({"--display=headless", "--keys={Snap:menu}q", "--snapshots=" + dir.string()}, dir);
  EXPECT_EQ(run.exitCode, 74) << run.output;
  EXPECT_EQ(run.output, "tyx-apply: cannot write the snapshot \"" + (dir / "menu.json").string() +
                            "\": No space left on device\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename());
  // The picture had already been written when the dump failed, so finding the filler alone shows
  // that it was taken away again and that the check at the start left nothing behind.
  EXPECT_EQ(left, std::vector<std::string>{"filler"});
  std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace tyx::testing
