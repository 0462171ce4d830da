// The platform runs any program: the tiny program (tiny_program.cpp), which
// knows nothing of the applicant's, runs through RunAssembled on the
// headless host with a key script and on the door over a socket pair, reads
// its folder through the host's file system (the working directory; the
// caller's folder), takes a key and writes a file there, and ends with its
// own code and line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/hosts/door/door_caller.h"
#include "tests/support/binary_support.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the program saw of a folder holding only its note "hi\x1B".
constexpr const char* kSeenNote = "note.txt 3\nnote: hi\\x1b\n";

void PutNote(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "note.txt", std::ios::binary) << "hi\x1B";
}

TEST(TinyProgram, RunsOnTheHeadlessHostWithItsOwnEnds) {
  const fs::path dir = FreshDirectory("tiny-headless");
  PutNote(dir);
  const RunResult quit = RunCommand("cd " + ShellQuote(dir.string()) + " && " + ShellQuote(TYX_TINY_PROGRAM) +
                                    " --display=headless --keys=q");
  EXPECT_EQ(quit.exitCode, 0) << quit.output;
  EXPECT_EQ(ReadFile(dir / "seen.txt"), std::string(kSeenNote) + "key: q\n");

  fs::remove(dir / "seen.txt");
  const RunResult other = RunCommand("cd " + ShellQuote(dir.string()) + " && " + ShellQuote(TYX_TINY_PROGRAM) +
                                     " --display=headless --keys=x");
  EXPECT_EQ(other.exitCode, 3) << other.output;
  EXPECT_NE(other.output.find("the key was not q"), std::string::npos) << other.output;
  EXPECT_EQ(ReadFile(dir / "seen.txt"), std::string(kSeenNote) + "key: x\n");

  // The hosts' options are every program's: a wrong one is refused the same way.
  const RunResult wrong = RunCommand(ShellQuote(TYX_TINY_PROGRAM) + " --display=headless");
  EXPECT_EQ(wrong.exitCode, 64);
  EXPECT_EQ(wrong.output,
            "tyx-tiny-program: --display=headless needs a key script: --keys=SCRIPT or --keys-file=FILE\n");
  // And the host names the program as it is told: a script with no keys.
  std::ofstream(dir / "none.keys").flush();
  const RunResult ranOut = RunCommand("cd " + ShellQuote(dir.string()) + " && " + ShellQuote(TYX_TINY_PROGRAM) +
                                      " --display=headless --keys-file=none.keys");
  EXPECT_EQ(ranOut.exitCode, 124);
  EXPECT_NE(ranOut.output.find("tyx-tiny-program: the key script ended"), std::string::npos) << ranOut.output;
  fs::remove_all(dir);
}

TEST(TinyProgram, RunsOnTheDoorOverASocketPairInTheCallersFolder) {
  const fs::path work = FreshDirectory("tiny-door");
  const fs::path callersFolder = work / "node" / "reports" / "Zark";
  PutNote(callersFolder);
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  DoorCaller door(TYX_TINY_PROGRAM, work, 2, ends[0], ends[1]);
  // The painter moves over spaces: "Press q." comes as "Press", a move, "q.".
  ASSERT_TRUE(door.ReadUntilText("Press")) << door.Received();
  EXPECT_NE(door.Received().find("hi\\x1b"), std::string::npos) << door.Received();
  door.Type("q");
  EXPECT_EQ(door.WaitForExit(20s), 0) << door.Received();
  EXPECT_EQ(ReadFile(callersFolder / "seen.txt"), std::string(kSeenNote) + "key: q\n");
  fs::remove_all(work);
}

}  // namespace
}  // namespace tyx::testing
