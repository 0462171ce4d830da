// The report's failures on the real file system, through the built binary:
// the working directory removed under the program, no free file handle,
// a small tmpfs filled up (where we may mount one: as root) and a
// file-size limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/host_shared/posix/test_file_systems.h"
#include "tests/support/binary_support.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;

// A whole questionnaire answered with answerLength-character answers; the
// closing key and Quit follow.
std::string Questionnaire(std::size_t answerLength) {
  std::string script = "a";
  for (int i = 0; i < 12; ++i) script += std::string(answerLength, 'x') + "{Enter}";
  script += "y" + std::string(answerLength, 'm') + "{Enter}" + " q";
  return script;
}

std::string Program(const std::string& script) {
  return ShellQuote(TYX_APPLY_BINARY) + " --display=headless --keys=" + ShellQuote(script);
}

TEST(ReportOnTheRealFileSystem, ARemovedWorkingDirectoryIsPathNotFound) {
  const fs::path dir = FreshDirectory("gone");
  const std::string quoted = ShellQuote(dir.string());
  const RunResult run = RunCommand("cd " + quoted + " && rmdir " + quoted + " && exec " + Program(Questionnaire(3)));
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_NE(run.output.find("Runtime error 003 at 0001:0020.\r\n"), std::string::npos) << run.output;
}

TEST(ReportOnTheRealFileSystem, NoFreeHandleIsError4AndKeepsTheOldReport) {
#if TYX_SANITIZED
  GTEST_SKIP() << "a library preloaded ahead of the sanitizers' runtime confuses their checks";
#endif
  const fs::path dir = FreshDirectory("handles");
  std::ofstream(dir / "apply.nfo", std::ios::binary) << "old report\r\n";
  // Once the program has started, standard input, output and error take
  // the three descriptors allowed.
  const RunResult run = RunCommand("cd " + ShellQuote(dir.string()) + " && TYX_TEST_NOFILE=3 LD_PRELOAD=" +
                                 ShellQuote(TYX_TEST_NOFILE_LIMIT) +
                                 " ASAN_OPTIONS=verify_asan_link_order=0 exec " + Program(Questionnaire(3)));
  EXPECT_EQ(run.exitCode, 4) << run.output;
  EXPECT_NE(run.output.find("Runtime error 004 at 0001:0020.\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(dir / "apply.nfo"), "old report\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

// The limit's signal would kill the program before it could say why; the
// platform takes it as the failed write it is.
TEST(ReportOnTheRealFileSystem, AFileSizeLimitIsError101NotASignalAndKeepsTheOldReport) {
  const fs::path dir = FreshDirectory("limited");
  std::ofstream(dir / "apply.nfo", std::ios::binary) << "old report\r\n";
  const RunResult run =
      RunCommand("cd " + ShellQuote(dir.string()) + " && ulimit -f 0 && exec " + Program(Questionnaire(3)));
  EXPECT_EQ(run.exitCode, 101) << run.output;  // -1 for a death by a signal
  EXPECT_NE(run.output.find("Runtime error 101 at 0001:01"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(dir / "apply.nfo"), "old report\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(ReportOnTheRealFileSystem, AFullDiskIsError101AndKeepsTheOldReport) {
  const fs::path work = FreshDirectory("full");
  const PrivateTmpfs tmpfs(work, "16k");
  if (!tmpfs.Failure().empty()) {
    fs::remove_all(work);
    GTEST_SKIP() << tmpfs.Failure();
  }
  const fs::path dir = tmpfs.Path();
  std::ofstream(dir / "apply.nfo", std::ios::binary) << "old report\r\n";
  {
    // Fill what is left with a file of zeros.
    std::ofstream filler(dir / "filler", std::ios::binary);
    const std::string block(4096, '\0');
    for (int i = 0; i < 16 && filler.write(block.data(), block.size()); ++i) {
    }
  }
  const RunResult run = RunCommand("cd " + ShellQuote(dir.string()) + " && exec " + Program(Questionnaire(100)));
  EXPECT_EQ(run.exitCode, 101) << run.output;
  EXPECT_NE(run.output.find("Runtime error 101 at 0001:0"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(dir / "apply.nfo"), "old report\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // the report and the filler
  fs::remove_all(work);
}

}  // namespace
}  // namespace tyx::testing
