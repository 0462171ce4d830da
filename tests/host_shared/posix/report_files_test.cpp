// The report replaced on the real file system: permissions and owner kept,
// links followed and kept, refusals that change nothing, and no answers left
// behind by a run that dies half way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host_shared/posix/posix_file_system.h"
#include "questionnaire/report_writer.h"
#include "tests/support/binary_support.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;

// The one applicant saved throughout these tests, so that ReportBytes() can work out the contents
// that any successful SaveReport must leave.
ApplicationRecord Record() {
  ApplicationRecord record;
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the b
  // would become part of the escape. The byte is above 127, so the handle is not plain ASCII.
  record.handle = "Dr\x81" "b";
  record.age = "19";
  record.contact = "z4rk@tyx.example";
  record.internetAccessKey = 'y';
  return record;
}

// Joins the lines with nothing between them, so line endings must come from ReportLines itself.
// The tests thus compare what reached the disk and leave the wording of the report to ReportLines.
std::string ReportBytes() {
  std::string bytes;
  for (const std::string& line : ReportLines(Record())) bytes += line;
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  // The unnamed stream is closed at the end of this statement, so the bytes are out before the
  // mode is set. The chmod then gives the exact mode whatever the umask, even 0444, which would
  // bar a later open for writing.
  std::ofstream(path, std::ios::binary) << bytes;
  ::chmod(path.c_str(), mode);
}

// Uses lstat, so a link is reported as a link and not as the file it leads to.
struct stat Stat(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// umask can only be read by setting it, so the mask is 0 for a moment and then put back. It
// belongs to the whole process: a file made by another thread in between would escape it.
mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A fresh directory that is the current one while the test runs.
class ReportFiles : public ::testing::Test {
 protected:
  // Tests name their files relative to the current directory, so it must be the fresh one before
  // they touch anything.
  void SetUp() override {
    previous_ = fs::current_path();
    directory_ = FreshDirectory("report-files");
    fs::current_path(directory_);
  }
  // Leaves the directory before deleting it. Tests take write permission away from folders, and
  // without it an ordinary user could not remove what they hold, so the owner's rights come back
  // first.
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(directory_, ignored)) {
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The iterator gives only what lies below the directory, so the directory itself needs its own
    // turn.
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(directory_, ignored);
  }

  // Every entry below the directory with its contents (or link target), so
  // a refusal can be shown to have changed nothing.
  std::vector<std::string> Listing() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
      std::string line = entry.path().lexically_relative(directory_).string();
      // The link test must come first, since is_regular_file follows links and would show a link
      // to a file as the file. Folders get their path alone.
      if (entry.is_symlink()) line += " -> " + fs::read_symlink(entry.path()).string();
      else if (entry.is_regular_file()) line += ": " + ReadFile(entry.path());
      entries.push_back(line);
    }
    // Directory order is unspecified; sorting lets two listings be compared directly.
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  fs::path previous_;
  fs::path directory_;
};

TEST_F(ReportFiles, TheNewReportKeepsTheOldOnesPermissionsAndOwner) {
  PosixFileSystem files;
  ASSERT_EQ(SaveReport(files, Record()), std::nullopt);
  // With a umask of 022 this expects 0644, with 077 it expects 0600.
  EXPECT_EQ(Stat("apply.nfo").st_mode & 0777, 0644 & ~Umask()) << "a first report";

  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 65534 : ::geteuid();  // root may hand the file to another user
  const gid_t group = root ? 65534 : ::getegid();
  // Under a common umask of 022, a file merely created with 0660, 0664 or 0622 would lose its
  // group or other write bits, so these modes show that the old mode is really carried over.
  for (const mode_t mode : {0600, 0640, 0660, 0664, 0622}) {
    WriteFile("apply.nfo", "private\r\n", mode);
    ASSERT_EQ(::chown("apply.nfo", owner, group), 0);
    ASSERT_EQ(SaveReport(files, Record()), std::nullopt) << std::oct << mode;
    const struct stat info = Stat("apply.nfo");
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, mode) << std::oct << mode;
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(ReadFile("apply.nfo"), ReportBytes());
  }
  // A single entry also shows that no temporary file stayed behind after six saves.
  EXPECT_EQ(Listing(), std::vector<std::string>{"apply.nfo: " + ReportBytes()});
}

TEST_F(ReportFiles, ALinkStaysALinkAndItsFileIsReplacedInItsOwnFolder) {
  fs::create_directories("kept/away");
  WriteFile("kept/away/mine.nfo", "old\r\n", 0600);
  fs::create_symlink("kept/away/mine.nfo", "hop");
  fs::create_symlink("hop", "apply.nfo");  // a link to a link

  PosixFileSystem files;
  ASSERT_EQ(SaveReport(files, Record()), std::nullopt);
  // The second save goes through links that the first one had to leave working.
  ASSERT_EQ(SaveReport(files, Record()), std::nullopt);
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "apply.nfo -> hop",
                           "hop -> kept/away/mine.nfo",
                           "kept",
                           "kept/away",
                           "kept/away/mine.nfo: " + ReportBytes(),
                       }));
  EXPECT_EQ(Stat("kept/away/mine.nfo").st_mode & 0777, 0600u);
}

TEST_F(ReportFiles, RefusalsAreAccessDeniedAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void()> make;
    // Giving a link to another user takes privilege, so such a case is skipped for ordinary users.
    bool needsRoot;
  };
  const Case cases[] = {
      {"a link to nothing", [] { fs::create_symlink("missing/apply.nfo", "apply.nfo"); }, false},
      {"a link into a read-only folder",
       [] {
         fs::create_directory("shut");
         WriteFile("shut/report", "old\r\n", 0644);
         fs::create_symlink("shut/report", "apply.nfo");
         ::chmod("shut", 0555);
       },
       false},
      {"a link to a folder",
       [] {
         fs::create_directory("folder");
         fs::create_symlink("folder", "apply.nfo");
       },
       false},
      {"a link to a device", [] { fs::create_symlink("/dev/null", "apply.nfo"); }, false},
      {"a read-only folder, also for root", [] { ::chmod(".", 0555); }, false},
      {"a read-only folder holding a writable report",
       [] {
         WriteFile("apply.nfo", "old\r\n", 0644);
         ::chmod(".", 0555);
       },
       false},
      {"a link someone else planted",
       [] {
         WriteFile("victim", "precious\r\n", 0644);
         fs::create_symlink("victim", "apply.nfo");
         // lchown changes the owner of the link itself; chown would follow it and change the
         // victim instead.
         ASSERT_EQ(::lchown("apply.nfo", 65534, 65534), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;
    // TearDown must come before SetUp, which records the current directory as the one to return
    // to; the other way round that would be a test directory. The last SetUp is matched by the
    // framework's own TearDown.
    TearDown();
    SetUp();
    c.make();
    // Taken after the case is prepared, so only changes made by SaveReport can show.
    const std::vector<std::string> before = Listing();
    PosixFileSystem files;
    EXPECT_EQ(SaveReport(files, Record()), (ReportFailure{5, 0x0001, 0x0010})) << c.what;
    EXPECT_EQ(Listing(), before) << c.what;
  }
}

TEST_F(ReportFiles, AReadOnlyReportADirectoryAndAMissingDirectoryEndTheRun) {
  WriteFile("apply.nfo", "keep me\r\n", 0444);  // read-only, also for root
  PosixFileSystem files;
  EXPECT_EQ(SaveReport(files, Record()), (ReportFailure{5, 0x0001, 0x0010}));
  EXPECT_EQ(Listing(), std::vector<std::string>{"apply.nfo: keep me\r\n"});

  // Removing a file needs write permission on its folder, not on the file, so 0444 does not stand
  // in the way.
  fs::remove("apply.nfo");
  fs::create_directory("apply.nfo");
  EXPECT_EQ(SaveReport(files, Record()), (ReportFailure{5, 0x0001, 0x0010}));
  EXPECT_EQ(Listing(), std::vector<std::string>{"apply.nfo"});

  fs::create_directory("gone");
  fs::current_path("gone");
  // The process still stands in the removed folder, so a relative name has nowhere to be created
  // and the expected code is 3, not 5.
  fs::remove(directory_ / "gone");
  EXPECT_EQ(SaveReport(files, Record()), (ReportFailure{3, 0x0001, 0x0020}));
}

// A run killed after it has written part of its report: in a child process,
// so the kill is real.
void DieWhileWriting(PosixFileSystem::Temporaries temporaries) {
  // SIGKILL cannot be caught, so no destructor in the child runs and only the kernel tidies up.
  // The parent waits until the child is dead before the caller looks at the directory.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixFileSystem files(temporaries);
    FileHandle handle = -1;
    std::size_t written = 0;
    if (files.CreateReplacement("apply.nfo", handle) == 0) files.Write(handle, "the applicant's answers", written);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(ReportFiles, ARunKilledWhileWritingLeavesNoAnswersBehind) {
  WriteFile("apply.nfo", "old\r\n", 0600);
  DieWhileWriting(PosixFileSystem::Temporaries::Unnamed);
  EXPECT_EQ(Listing(), std::vector<std::string>{"apply.nfo: old\r\n"}) << "an unnamed file dies with its run";

  // Where the file had to have a name, the next run removes it.
  DieWhileWriting(PosixFileSystem::Temporaries::Named);
  // The hidden file sorts first because '.' comes before 'a'. rfind with position 0 can match only
  // at the start, so it serves as a prefix test.
  ASSERT_EQ(Listing().size(), 2u);
  EXPECT_EQ(Listing()[1].rfind("apply.nfo: ", 0), 0u);
  EXPECT_EQ(Listing()[0].rfind(".apply.nfo.", 0), 0u);
  PosixFileSystem files;
  ASSERT_EQ(SaveReport(files, Record()), std::nullopt);
  EXPECT_EQ(Listing(), std::vector<std::string>{"apply.nfo: " + ReportBytes()});
}

TEST_F(ReportFiles, OnlyTheHiddenFilesOfDeadRunsAreRemoved) {
  PosixFileSystem live(PosixFileSystem::Temporaries::Named);
  FileHandle handle = -1;
  ASSERT_EQ(live.CreateReplacement("apply.nfo", handle), 0);
  // Records the live file's generated name, with its still empty contents, to look for after the
  // other save.
  const std::vector<std::string> during = Listing();
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind(".apply.nfo.", 0), 0u) << during[0];

  // This suffix has eight characters. Below, "short" has five and "NineChars" nine, while the
  // folder and the link have eight and differ only in kind.
  WriteFile(".apply.nfo.De4dRun1", "a dead run's answers", 0600);
  // Names that only look like ours, and what no run of ours makes.
  WriteFile(".apply.nfo.short", "kept", 0644);
  WriteFile(".apply.nfo.NineChars", "kept", 0644);
  WriteFile(".other.nfo.AbCdEfGh", "kept", 0644);
  fs::create_directory(".apply.nfo.AFolder1");
  fs::create_symlink("apply.nfo", ".apply.nfo.ALink123");
  const std::vector<std::string> kept = {
      ".apply.nfo.AFolder1", ".apply.nfo.ALink123 -> apply.nfo", ".apply.nfo.NineChars: kept",
      ".apply.nfo.short: kept", ".other.nfo.AbCdEfGh: kept"};

  PosixFileSystem other;
  ASSERT_EQ(SaveReport(other, Record()), std::nullopt);
  std::vector<std::string> expected = kept;
  // The live run's file must outlast the other's save, as its handle is still open.
  expected.push_back(during[0]);
  expected.push_back("apply.nfo: " + ReportBytes());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);

  EXPECT_EQ(live.Close(handle), 0);  // dropped, never put in place
  expected = kept;
  expected.push_back("apply.nfo: " + ReportBytes());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);
}

TEST_F(ReportFiles, ANamedNewFileIsReplacedAndGoneLikeAnUnnamedOne) {
  WriteFile("apply.nfo", "old\r\n", 0640);
  PosixFileSystem files(PosixFileSystem::Temporaries::Named);
  ASSERT_EQ(SaveReport(files, Record()), std::nullopt);
  EXPECT_EQ(Listing(), std::vector<std::string>{"apply.nfo: " + ReportBytes()});
  EXPECT_EQ(Stat("apply.nfo").st_mode & 0777, 0640u);
}

TEST_F(ReportFiles, AFullDeviceIsDiskFull) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  PosixFileSystem files;
  // Starts at a value no write of 128 bytes could report, so the 0 checked below must have been
  // set by Write.
  std::size_t written = 99;
  // /dev/full refuses writes with ENOSPC, which gives a full disk without filling one. The result
  // is kept before the descriptor is closed.
  const int error = files.Write(fd, std::string(128, 'x'), written);
  ::close(fd);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(RuntimeErrorFor(error), 101);
}

}  // namespace
}  // namespace tyx::testing
