/*
 * Runs key scripts against a simulated clock and checks how a run ends when its keys or its
 * snapshots fail. The first tests drive the console directly: a script gives each key a time, and
 * pausing or waiting for a key moves the clock. The later ones run a whole session through
 * SnapshotRun, which blocks one snapshot's JSON file beforehand and keeps the exit code and
 * standard error for the checks. The last tries the check of the snapshot folder on its own,
 * without a session.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "hosts/headless/snapshot.h"
#include "tests/support/binary_support.h"
#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

TEST(HeadlessHost, PatientKeysWaitForTheProgramAndTimedKeysLandInPauses) {
  Rig rig("a{Wait:300}b{Wait:100}c");
  EXPECT_EQ(rig.console.WaitKey(), 'a');  // at 0
  rig.console.Pause(1000);                // b at 300 and c at 400 land in the pause
  EXPECT_EQ(rig.machine.keyboard.Queued(), 2u);
  // The keys that arrive do not cut the pause short.
  EXPECT_EQ(rig.machine.clockMs, 1000u);
  EXPECT_EQ(rig.console.WaitKey(), 'b');
  EXPECT_EQ(rig.console.WaitKey(), 'c');
}

// A key's time counts from the script, not from the call that waits for it: after a pause of 100,
// x still comes at 250, not 350, and y 250 later at 500.
TEST(HeadlessHost, WaitingForATimedKeyAdvancesTheClockToIt) {
  Rig rig("{Wait:250}x{Wait:250}y");
  rig.console.Pause(100);
  EXPECT_EQ(rig.console.WaitKey(), 'x');
  EXPECT_EQ(rig.machine.clockMs, 250u);
  EXPECT_EQ(rig.console.WaitKey(), 'y');
  EXPECT_EQ(rig.machine.clockMs, 500u);
}

TEST(HeadlessHost, ARunOutScriptEndsWith124) {
  Rig rig("a");
  EXPECT_EQ(rig.console.WaitKey(), 'a');
  // The only key is gone, so a second wait could not end; the program is made to exit instead.
  const ProgramExit exit = ExitOf([&] { rig.console.WaitKey(); });
  EXPECT_EQ(exit.code, kExitScriptEnded);
}

// A program run with snapshots into a folder where NAME.json is taken by a
// folder, so that snapshot's second file cannot be written.
struct SnapshotRun {
  SnapshotRun(const std::string& script, const std::string& blocked) : directory(FreshDirectory("snapfail")) {
    // A folder in the file's place stops the write even for root, whom permission bits would not
    // stop.
    std::filesystem::create_directory(directory / (blocked + ".json"));
    HeadlessOptions options = ScriptOptions(script);
    options.snapshotDirectory = directory;
    options.programName = "tyx-apply";
    // The host is made here, not in the initialiser list, because its options need the folder and
    // its blocked name first.
    host.emplace(std::move(options));
    ::testing::internal::CaptureStderr();
    code = RunProgramSession(*host, files, output);
    errors = ::testing::internal::GetCapturedStderr();
  }
  ~SnapshotRun() { std::filesystem::remove_all(directory); }

  std::filesystem::path directory;
  std::optional<HeadlessHost> host;
  MemoryFileSystem files;
  MemoryOutput output;
  int code = -1;
  std::string errors;
};

TEST(HeadlessHost, ASnapshotThatCannotBeWrittenEndsTheRunWith74InOneLine) {
  const SnapshotRun run("{Snap:menu}q", "menu");
  EXPECT_EQ(run.code, kExitSnapshotFailed);
  EXPECT_EQ(run.errors, "tyx-apply: cannot write the snapshot \"" + (run.directory / "menu.json").string() +
                            "\": Is a directory\n");
  // The picture is written before the JSON file, so it has to be taken away again when the second
  // write fails.
  EXPECT_FALSE(std::filesystem::exists(run.directory / "menu.png")) << "half a snapshot is left";
  EXPECT_FALSE(std::filesystem::exists(run.directory / "exit.png")) << "no more snapshots after a failure";
}

TEST(HeadlessHost, AnExitSnapshotThatCannotBeWrittenIsNoSuccess) {
  const SnapshotRun quit("{Snap:menu}q", "exit");
  // The program itself quit normally; the failed snapshot alone turns the exit code into a
  // failure.
  EXPECT_EQ(quit.code, kExitSnapshotFailed);
  EXPECT_TRUE(std::filesystem::exists(quit.directory / "menu.png"));
  EXPECT_FALSE(std::filesystem::exists(quit.directory / "exit.png"));
  EXPECT_NE(quit.errors.find("cannot write the snapshot"), std::string::npos) << quit.errors;

  const SnapshotRun ranOut("x", "end");  // the script ends at the menu
  // Two things go wrong here, and the snapshot's code wins over the one for a script that ran out,
  // while standard error names both.
  EXPECT_EQ(ranOut.code, kExitSnapshotFailed);
  EXPECT_NE(ranOut.errors.find("the key script ended"), std::string::npos) << ranOut.errors;
  EXPECT_NE(ranOut.errors.find("end.json"), std::string::npos) << ranOut.errors;
  EXPECT_FALSE(std::filesystem::exists(ranOut.directory / "end.png"));
}

TEST(HeadlessHost, ASnapshotFolderThatTakesNoFilesIsRefusedAtTheStart) {
  const auto directory = FreshDirectory("snapfolder");
  // Two levels are missing, so the parents must be made as well.
  EXPECT_NO_THROW(PrepareSnapshotFolder(directory / "made" / "when missing"));
  EXPECT_TRUE(std::filesystem::is_directory(directory / "made" / "when missing"));
  EXPECT_TRUE(std::filesystem::is_empty(directory / "made" / "when missing")) << "the probe is left";

  std::ofstream(directory / "file") << "x";
  const std::pair<std::filesystem::path, const char*> refused[] = {
      {directory / "file", "cannot make the snapshot folder"},
      {"/proc", "cannot write snapshots to the folder \"/proc\""},  // takes no files, even from root
  };
  for (const auto& [folder, message] : refused) {
    try {
      PrepareSnapshotFolder(folder);
      // Reached only when nothing was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << folder;
    } catch (const SnapshotError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace tyx::testing
