// A door with no board keeps every finished application in a folder of its
// own: named by time and handle, never shared, never half there.
#include "hosts/door/application_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "questionnaire/report_writer.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;

// 1797502502 s is 20804 whole days of 86400 s plus 36902 s, and 36902 is 10 × 3600 + 15 × 60 + 2,
// so 10:15:02 UTC.
constexpr std::time_t kDecember17At101502 = 1797502502;

// A space becomes '+', and bytes unfit for a file name become '%' and two hex digits. Of the dots
// only a leading one is written out: "../../etc" starts with "%2E." but keeps ".." after "%2F".
// The time is fixed-width with the year first, so plain string order is time order.
TEST(ApplicationFolders, NamedByTimeAndTheHandleMadeSafe) {
  const struct {
    std::time_t written;
    std::string handle;
    std::string name;
  } cases[] = {
      {kDecember17At101502, "Zark", "2026-12-17T101502Z-Zark"},
      {kDecember17At101502, "Dark Angel", "2026-12-17T101502Z-Dark+Angel"},
      {kDecember17At101502, "../../etc", "2026-12-17T101502Z-%2E.%2F..%2Fetc"},
      {kDecember17At101502, "\x1B[2J\x82t\xE9", "2026-12-17T101502Z-%1B%5B2J%82t%E9"},
      {kDecember17At101502, "", "2026-12-17T101502Z-@unnamed"},
      {0, "Zark", "1970-01-01T000000Z-Zark"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplicationFolderName(c.written, c.handle), c.name);
  // Earlier reports sort first, whatever the handles.
  EXPECT_LT(ApplicationFolderName(kDecember17At101502, "zz"), ApplicationFolderName(kDecember17At101502 + 1, "AA"));
}

class ApplicationFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports_ = fs::temp_directory_path() / ("tyx-door-applications-" + std::to_string(getpid()));
    // A run that was killed never reached TearDown, and process numbers come round again; folders
    // left over would push the new names on to "~2".
    fs::remove_all(reports_);
    fs::create_directories(reports_);
  }
  void TearDown() override { fs::remove_all(reports_); }

  // Each call opens a new descriptor, so two file systems in one test have only the folder on disk
  // in common.
  int OpenReports() const { return open(reports_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

  // A missing file reads as "", which fails the comparison with the expected report.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Hidden names are listed too, so a temporary file left behind would show. The set makes the
  // comparison independent of the order in which the directory is read.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(reports_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path reports_;
};

TEST_F(ApplicationFileSystemTest, CallersInTheSameSecondNeverShareAFolder) {
  ApplicationRecord zark{};
  zark.handle = "Zark";
  zark.internetAccessKey = 'y';
  std::string expected;
  for (const std::string& line : ReportLines(zark)) expected += line;

  // The program labels the folder from the file it was given whole.
  std::vector<std::string> labelled;
  const FolderLabel label = [&labelled](const std::string& fileName, std::string_view bytes) {
    labelled.push_back(fileName + ": " + std::string(bytes));
    return std::string("Zark");
  };
  // Two doors at once and the same caller twice, all in one second.
  ApplicationFileSystem first(OpenReports(), label, [] { return kDecember17At101502; });
  ApplicationFileSystem second(OpenReports(), label, [] { return kDecember17At101502; });
  // A false result is success. The fixed clock and label ask for the same name three times: first
  // gets it plain, second gets "~2", and first again gets "~3".
  EXPECT_FALSE(SaveReport(first, zark));
  EXPECT_FALSE(SaveReport(second, zark));
  EXPECT_FALSE(SaveReport(first, zark));
  EXPECT_EQ(labelled, std::vector<std::string>(3, "apply.nfo: " + expected));
  // The suffix is the one of first's own latest save; the "~2" in between went to second.
  EXPECT_EQ(first.LastFolder(), "2026-12-17T101502Z-Zark~3");
  EXPECT_EQ(Entries(), (std::set<std::string>{"2026-12-17T101502Z-Zark", "2026-12-17T101502Z-Zark~2",
                                              "2026-12-17T101502Z-Zark~3"}));
  for (const std::string& folder : Entries()) {
    EXPECT_EQ(Read(reports_ / folder / "apply.nfo"), expected);
    // Counts the folder's entries: the report alone, with no working file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(reports_ / folder), fs::directory_iterator()), 1);
  }
}

// Creating, writing and closing all succeed, but the step that puts the file in place is never
// taken, so not even an empty folder may remain.
TEST_F(ApplicationFileSystemTest, AReportNotPutInPlaceLeavesNothing) {
  ApplicationFileSystem files(OpenReports(), nullptr, [] { return kDecember17At101502; });
  FileHandle handle = -1;
  ASSERT_EQ(files.CreateReplacement("apply.nfo", handle), 0);
  std::size_t written = 0;
  ASSERT_EQ(files.Write(handle, "half a rep", written), 0);
  ASSERT_EQ(files.Close(handle), 0);  // dropped: a failed write, say
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ApplicationFileSystemTest, ACallerReadsTheirOwnLastFolderAndNobodyElses) {
  ApplicationRecord zark{};
  zark.internetAccessKey = 'n';
  ApplicationFileSystem first(OpenReports(), nullptr, [] { return kDecember17At101502; });
  ApplicationFileSystem second(OpenReports(), nullptr, [] { return kDecember17At101502; });
  std::vector<FolderEntry> entries;
  std::string bytes;
  EXPECT_EQ(first.ListFolder(".", 10, entries), 0);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(first.ReadFile("apply.nfo", 10000, bytes), ENOENT);

  ASSERT_FALSE(SaveReport(first, zark));
  EXPECT_EQ(first.ReadFile("apply.nfo", 10000, bytes), 0);
  EXPECT_EQ(bytes, FormatReport(zark));
  // The report is on disk in the same reports folder, yet second has saved nothing itself and so
  // finds no file.
  EXPECT_EQ(second.ReadFile("apply.nfo", 10000, bytes), ENOENT);
  // This path leads to a file that exists, so EACCES shows that the path itself is refused, where
  // a missing file gives ENOENT.
  EXPECT_EQ(first.ReadFile("../" + first.LastFolder() + "/apply.nfo", 10000, bytes), EACCES);
}

}  // namespace
}  // namespace tyx::testing
