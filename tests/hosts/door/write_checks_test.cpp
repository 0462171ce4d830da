// The file systems the report can go to (the working directory, a caller's
// folder, a folder per application) read the permission bits alike, root
// included: a read-only report or folder is refused for root as for anyone.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_shared/posix/posix_file_system.h"
#include "hosts/door/application_folders.h"
#include "hosts/door/caller_file_system.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;

TEST(WriteChecks, EveryFileSystemReadsThePermissionBitsAlike) {
  const struct {
    const char* what;
    fs::perms folder;
    fs::perms report;
    bool folderWritable;
    bool reportWritable;
  } cases[] = {
      {"both writable", fs::perms(0750), fs::perms(0640), true, true},
      {"a read-only report", fs::perms(0750), fs::perms(0440), true, false},
      {"a read-only folder", fs::perms(0550), fs::perms(0640), false, true},
      {"no write bit anywhere", fs::perms(0550), fs::perms(0440), false, false},
  };
  const fs::path reports = fs::temp_directory_path() / ("tyx-write-checks-" + std::to_string(getpid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(reports);
    fs::create_directories(reports / "Zark");
    std::ofstream(reports / "Zark" / "apply.nfo") << "old";
    fs::permissions(reports / "Zark" / "apply.nfo", c.report);
    fs::permissions(reports / "Zark", c.folder);
    fs::permissions(reports, c.folder);

    EntryState posix;
    PosixFileSystem here;
    ASSERT_EQ(here.Inspect((reports / "Zark" / "apply.nfo").string(), posix), 0);
    EXPECT_EQ(posix.folderWritable, c.folderWritable) << "working directory";
    EXPECT_EQ(posix.writable, c.reportWritable) << "working directory";

    EntryState caller;
    CallerFileSystem callers(open(reports.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "Zark");
    ASSERT_EQ(callers.Inspect("apply.nfo", caller), 0);
    EXPECT_EQ(caller.folderWritable, c.folderWritable) << "caller's folder";
    EXPECT_EQ(caller.writable, c.reportWritable) << "caller's folder";

    // Each application gets a new folder in the reports folder.
    EntryState application;
    ApplicationFileSystem applications(open(reports.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), nullptr);
    ASSERT_EQ(applications.Inspect("apply.nfo", application), 0);
    EXPECT_EQ(application.folderWritable, c.folderWritable) << "folder per application";

    fs::permissions(reports, fs::perms(0750));
    fs::permissions(reports / "Zark", fs::perms(0750));
  }
  fs::remove_all(reports);
}

}  // namespace
}  // namespace tyx::testing
