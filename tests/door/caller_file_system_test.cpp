// The report in the caller's own folder on the real file system: made when
// first needed, never through a planted link, and locked while written.
#include "hosts/door/caller_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "questionnaire/report_writer.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;

// Every test starts with an empty reports folder and a filled-in record. The process id in the
// folder's name keeps test processes that run side by side apart; what an earlier run with the
// same id left is cleared first.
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

  // Each call opens a new descriptor; the tests hand it to CallerFileSystem and do not close it
  // themselves.
  int OpenReports() const { return open(reports_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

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
  // The lines are joined with nothing between them, so ReportLines has to supply the line ends
  // itself.
  for (const std::string& line : ReportLines(record_)) expected += line;
  EXPECT_EQ(Read(reports_ / "Zark" / "apply.nfo"), expected);
  // Replaced, not appended; nothing else left in the folder.
  record_.handle = "Zark again";
  EXPECT_FALSE(SaveReport(files, record_));
  EXPECT_NE(Read(reports_ / "Zark" / "apply.nfo").find(" handle             : Zark again\r\n"), std::string::npos);
  // directory_iterator leaves out . and .., so a count of 1 means apply.nfo alone; a leftover
  // working file would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(reports_ / "Zark"), fs::directory_iterator()), 1);
}

TEST_F(CallerFileSystemTest, APlantedLinkInPlaceOfTheFolderOrTheReportIsNotFollowed) {
  const fs::path elsewhere = reports_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, reports_ / "Zark");
  CallerFileSystem files(OpenReports(), "Zark");
  const std::optional<ReportFailure> failure = SaveReport(files, record_);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->error, kErrorPathNotFound);
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // Removes the link itself, not the folder it points to, which the second half still needs.
  fs::remove(reports_ / "Zark");
  fs::create_directories(reports_ / "Zark");
  // The link's target does not exist: a write that followed it would create victim, and elsewhere
  // would no longer be empty.
  fs::create_symlink(elsewhere / "victim", reports_ / "Zark" / "apply.nfo");
  const std::optional<ReportFailure> planted = SaveReport(files, record_);
  ASSERT_TRUE(planted);
  EXPECT_EQ(planted->error, kErrorAccessDenied);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(CallerFileSystemTest, TheFolderIsLockedFromCreationUntilTheReportIsInPlaceOrDropped) {
  CallerFileSystem files(OpenReports(), "Zark");
  const auto lockedElsewhere = [&] {
    // flock belongs to the open file description, so a second open conflicts with a held lock even
    // inside one process. LOCK_NB makes that conflict fail at once with EWOULDBLOCK instead of
    // waiting, and close gives back a lock the probe itself took.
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
  // Replace already ends the lock; Close comes after it and must still succeed.
  EXPECT_FALSE(lockedElsewhere());
  ASSERT_EQ(files.Close(handle), 0);

  ASSERT_EQ(files.CreateReplacement("apply.nfo", handle), 0);
  EXPECT_TRUE(lockedElsewhere());
  ASSERT_EQ(files.Close(handle), 0);  // dropped
  EXPECT_FALSE(lockedElsewhere());
  // Dropping the second replacement leaves the first round's report in place and no working file
  // beside it.
  EXPECT_TRUE(fs::exists(reports_ / "Zark" / "apply.nfo"));
  EXPECT_EQ(std::distance(fs::directory_iterator(reports_ / "Zark"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tyx::testing
