// The report in the caller's own folder on the real file system: made when
// first needed, never through a planted link, and locked while written.
#include "hosts/door/caller_file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/door/staged_folder.h"
#include "questionnaire/report_writer.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty reports folder and a record to save. The process id in the folder's
// name keeps test processes running side by side apart; within one process the tests share the
// name, so one must end before the next begins.
class CallerFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports_ = fs::temp_directory_path() / ("tyx-door-reports-" + std::to_string(getpid()));
    fs::remove_all(reports_);
    fs::create_directories(reports_);
    record_.handle = "Zark";
    record_.internetAccessKey = 'y';
  }
  void TearDown() override { fs::remove_all(reports_); }

  int OpenReports() const { return open(reports_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

  // Binary mode keeps the report's line endings as stored. A file that can't be opened reads as an
  // empty string, so a comparison with expected text fails instead of throwing.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path reports_;
  ApplicationRecord record_{};
};

TEST_F(CallerFileSystemTest, TheReportLandsInTheCallersFolderWhole) {
  CallerFileSystem files(OpenReports(), "Zark");
  EXPECT_FALSE(SaveReport(files, record_));
  std::string expected;
  for (const std::string& line : ReportLines(record_)) expected += line;
  EXPECT_EQ(Read(reports_ / "Zark" / "apply.nfo"), expected);
  // Replaced, not appended; nothing else left in the folder.
  record_.handle = "Zark again";
  EXPECT_FALSE(SaveReport(files, record_));
  EXPECT_NE(Read(reports_ / "Zark" / "apply.nfo").find(" handle             : Zark again\r\n"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(reports_ / "Zark"), fs::directory_iterator()), 1);
}

TEST_F(CallerFileSystemTest, APlantedLinkInPlaceOfTheFolderOrTheReportIsNotFollowed) {
  const fs::path elsewhere = reports_ / "elsewhere";
  fs::create_directories(elsewhere);
  // The link leads to a real folder, so following it would succeed and put the report in
  // elsewhere; the emptiness check is there to catch that.
  fs::create_directory_symlink(elsewhere, reports_ / "Zark");
  CallerFileSystem files(OpenReports(), "Zark");
  const std::optional<ReportFailure> failure = SaveReport(files, record_);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->error, kErrorPathNotFound);
  EXPECT_TRUE(fs::is_empty(elsewhere));

  fs::remove(reports_ / "Zark");
  fs::create_directories(reports_ / "Zark");
  // The link dangles: victim does not exist, so creating a file through it would make victim, and
  // elsewhere would no longer be empty.
  fs::create_symlink(elsewhere / "victim", reports_ / "Zark" / "apply.nfo");
  const std::optional<ReportFailure> planted = SaveReport(files, record_);
  ASSERT_TRUE(planted);
  EXPECT_EQ(planted->error, kErrorAccessDenied);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(CallerFileSystemTest, TheFolderIsLockedFromCreationUntilTheReportIsInPlaceOrDropped) {
  CallerFileSystem files(OpenReports(), "Zark");
  ASSERT_FALSE(SaveReport(files, record_));  // the folder exists from the first report on
  // Probes with a descriptor from its own open: flock ties a lock to the open file description, so
  // this one conflicts even with a lock held in the same process. LOCK_NB turns waiting into
  // EWOULDBLOCK. If the probe does get the lock, close gives it up again, so probing leaves
  // nothing locked.
  const auto lockedElsewhere = [&] {
    const int fd = open((reports_ / "Zark").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
  };
  EntryState state;
  ASSERT_EQ(files.Inspect("apply.nfo", state), 0);
  EXPECT_FALSE(lockedElsewhere());

  FileHandle handle = -1;
  ASSERT_EQ(files.CreateReplacement("apply.nfo", handle), 0);
  EXPECT_TRUE(lockedElsewhere());
  ASSERT_EQ(files.Replace(handle), 0);
  EXPECT_FALSE(lockedElsewhere());
  ASSERT_EQ(files.Close(handle), 0);

  ASSERT_EQ(files.CreateReplacement("apply.nfo", handle), 0);
  EXPECT_TRUE(lockedElsewhere());
  ASSERT_EQ(files.Close(handle), 0);  // dropped
  EXPECT_FALSE(lockedElsewhere());
  // Closing without Replace discards the new file: the report from before stays, and the count of
  // one shows nothing was left beside it.
  EXPECT_TRUE(fs::exists(reports_ / "Zark" / "apply.nfo"));
  EXPECT_EQ(std::distance(fs::directory_iterator(reports_ / "Zark"), fs::directory_iterator()), 1);
}

// Where a run can be killed while it writes a caller's first report.
enum class KilledAt { AfterInspect, AfterCreate, AfterWrite, AfterSync };

// Writes a first report in a child process killed at `at`.
void WriteAndGetKilled(const fs::path& reports, KilledAt at) {
  // The child ends by SIGKILL so that no destructor or exit handler can tidy up, as in a real
  // kill. It must not return from here, or it would go on running the parent's tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CallerFileSystem files(open(reports.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "Zark");
    EntryState state;
    files.Inspect("apply.nfo", state);
    if (at == KilledAt::AfterInspect) raise(SIGKILL);
    FileHandle handle = -1;
    // A plain exit makes WIFSIGNALED false in the parent, so a failed create is not taken for the
    // planned kill.
    if (files.CreateReplacement("apply.nfo", handle) != 0) _exit(1);
    if (at == KilledAt::AfterCreate) raise(SIGKILL);
    std::size_t written = 0;
    files.Write(handle, "half a rep", written);
    if (at == KilledAt::AfterWrite) raise(SIGKILL);
    files.Sync(handle);
    // AfterSync has no branch of its own: a moment not met above ends here, with Sync called but
    // Replace not.
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(CallerFileSystemTest, ARunKilledWhileWritingTheFirstReportLeavesNoCallerFolder) {
  const KilledAt moments[] = {KilledAt::AfterInspect, KilledAt::AfterCreate, KilledAt::AfterWrite,
                              KilledAt::AfterSync};
  for (const KilledAt at : moments) {
    SCOPED_TRACE(static_cast<int>(at));
    WriteAndGetKilled(reports_, at);
    EXPECT_FALSE(fs::exists(reports_ / "Zark"));
    // The next report takes the dead run's staging away and lands whole.
    CallerFileSystem files(OpenReports(), "Zark");
    ASSERT_FALSE(SaveReport(files, record_));
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(reports_)) entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"Zark"});
    EXPECT_EQ(std::distance(fs::directory_iterator(reports_ / "Zark"), fs::directory_iterator()), 1);
    // Without this the next moment would find the folder already there and would no longer test a
    // first report.
    fs::remove_all(reports_ / "Zark");
  }
}

TEST_F(CallerFileSystemTest, TwoRunsWithAFirstReportForOneCallerBothLandInOneFolder) {
  // Both see no folder; the second lands its report inside the first's folder.
  CallerFileSystem first(OpenReports(), "Zark");
  CallerFileSystem second(OpenReports(), "Zark");
  EntryState state;
  ASSERT_EQ(first.Inspect("apply.nfo", state), 0);
  ASSERT_EQ(second.Inspect("apply.nfo", state), 0);
  FileHandle a = -1;
  FileHandle b = -1;
  ASSERT_EQ(first.CreateReplacement("apply.nfo", a), 0);
  // Both runs share one thread, so a create that waited for the other run to finish would hang the
  // test here.
  ASSERT_EQ(second.CreateReplacement("apply.nfo", b), 0);
  std::size_t written = 0;
  ASSERT_EQ(first.Write(a, "first", written), 0);
  ASSERT_EQ(second.Write(b, "second", written), 0);
  ASSERT_EQ(first.Replace(a), 0);
  ASSERT_EQ(second.Replace(b), 0);
  ASSERT_EQ(first.Close(a), 0);
  ASSERT_EQ(second.Close(b), 0);
  EXPECT_EQ(Read(reports_ / "Zark" / "apply.nfo"), "second");
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(reports_)) entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"Zark"});
}

// A staging name is .new., a name that is not empty, a dot and a suffix. .new.Zark lacks the
// suffix, abc-EF12 is as long as abcdEF12 but has a hyphen in it, and .new..abcdEF12 has nothing
// between the dots.
TEST(StagedFolder, OnlyItsOwnHiddenNamesAreStagingNames) {
  EXPECT_TRUE(IsStagingName(".new.Zark.abcdEF12"));
  EXPECT_TRUE(IsStagingName(".new.2026-12-17T101502Z-Zark.abcdEF12"));
  EXPECT_FALSE(IsStagingName("Zark"));
  EXPECT_FALSE(IsStagingName(".new.Zark"));
  EXPECT_FALSE(IsStagingName(".new.Zark.abc-EF12"));
  EXPECT_FALSE(IsStagingName(".git"));
  EXPECT_FALSE(IsStagingName(".new..abcdEF12"));
}

}  // namespace
}  // namespace tyx::testing
