// The report's failures on each file system a home or working folder is on:
// every failure ends with the number and at the step the plain create,
// write and close would have (tried beside it on the same file system),
// and leaves the old report as it was, whatever the file system does with
// a new file out of sight (tmpfs, xfs, btrfs and overlayfs make unnamed
// files in a removed folder; ext4 does not).
//
// Each file system is made in a child process of the test (see
// test_file_systems.h) and each case runs in a child of that one, so the
// user, the limits and the mounts a case sets go with it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host_shared/posix/posix_file_system.h"
#include "questionnaire/report_writer.h"
#include "tests/conformance/child_run.h"
#include "tests/host_shared/posix/test_file_systems.h"
#include "tests/support/binary_support.h"

namespace tyx::testing {

void PrintTo(const TestFileSystem& fileSystem, std::ostream* out) { *out << fileSystem.name; }

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kOldReport[] = "old report";
constexpr uid_t kNobody = 65534;

// A report whose first 128-byte block fills during line 5 and whose second
// fills during line 11.
ApplicationRecord ReportOfTheTable() {
  ApplicationRecord record;
  record.handle = "Zork";
  record.age = "19";
  record.internetAccessKey = 'n';
  record.contact = "zork@example.org";
  return record;
}

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

void WriteOldReport(const fs::path& folder) { std::ofstream(folder / "apply.nfo", std::ios::binary) << kOldReport; }

// The report written the plain way, behind the same look at the old report
// and its folder: created or cut to length 0 under its name, written, and
// closed, with nothing out of sight, synced or renamed.
class PlainFileSystem : public FileSystem {
 public:
  int Inspect(const std::string& name, EntryState& state) override { return posix_.Inspect(name, state); }
  int CreateReplacement(const std::string& name, FileHandle& handle) override {
    handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return handle < 0 ? errno : 0;
  }
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override {
    return posix_.Write(handle, bytes, written);
  }
  int Sync(FileHandle) override { return 0; }
  int Replace(FileHandle) override { return 0; }
  int Close(FileHandle handle) override { return ::close(handle) == 0 ? 0 : errno; }
  int ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) override {
    return posix_.ListFolder(name, most, entries);
  }
  int ReadFile(const std::string& name, std::size_t most, std::string& bytes) override {
    return posix_.ReadFile(name, most, bytes);
  }

 private:
  PosixFileSystem posix_;
};

// A case: made in `folder` by the process that then writes the report in
// its current directory. make returns empty, or why it could not.
struct FailureCase {
  std::string what;
  std::function<std::string(const fs::path& folder)> make;
  std::string line;  // the runtime error line it ends with
  bool keepsOldReport = true;
  bool needsOwnFileSystem = false;  // it fills the file system up
  bool needsRoot = false;           // it mounts
  // File systems where the plain create already fails, with the line there.
  std::map<std::string, std::string> otherwiseOn = {};
};

std::string EnterFolder(const fs::path& folder) { return ::chdir(folder.c_str()) == 0 ? "" : Failed("chdir"); }

std::vector<FailureCase> FailureCases() {
  return {
      {"a removed folder",
       [](const fs::path& folder) {
         const fs::path gone = folder / "gone";
         fs::create_directory(gone);
         if (std::string failed = EnterFolder(gone); !failed.empty()) return failed;
         return ::rmdir(gone.c_str()) == 0 ? "" : Failed("rmdir");
       },
       "Runtime error 003 at 0001:0020.", false},
      {"a read-only folder",
       [](const fs::path& folder) {
         WriteOldReport(folder);
         ::chmod(folder.c_str(), 0555);  // for root as for anyone
         return EnterFolder(folder);
       },
       "Runtime error 005 at 0001:0010."},
      {"a folder whose write permission is someone else's",
       [](const fs::path& folder) {
         WriteOldReport(folder);
         if (::geteuid() != 0) {
           ::chmod(folder.c_str(), 0575);  // its group and others may write, its owner, who runs this, not
           return EnterFolder(folder);
         }
         // Root's folder, written by nobody.
         ::chmod(folder.c_str(), 0755);
         if (std::string failed = EnterFolder(folder); !failed.empty()) return failed;
         if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return Failed("becoming nobody");
         return std::string();
       },
       "Runtime error 005 at 0001:0010."},
      // A first report: an old one would give the plain write its blocks.
      {"a full disk",
       [](const fs::path& folder) {
         if (std::string failed = FillUp(folder.string() + ".filler"); !failed.empty()) return failed;
         return EnterFolder(folder);
       },
       "Runtime error 101 at 0001:0105.", false, true, false,
       // xfs wants free blocks for any new file, named or not.
       {{"xfs", "Runtime error 101 at 0001:0020."}}},
      {"a file-size limit",
       [](const fs::path& folder) {
         WriteOldReport(folder);
         ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG, the process goes on
         const rlimit limit{128, 128};
         if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return Failed("setrlimit");
         return EnterFolder(folder);
       },
       "Runtime error 101 at 0001:0111."},
      {"a read-only file system",
       [](const fs::path& folder) {
         WriteOldReport(folder);
         // In a namespace of this process's own, the folder mounted on
         // itself read-only.
         if (::unshare(CLONE_NEWNS) != 0) return Failed("unshare");
         if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
             ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
           return Failed("mounting the folder read-only");
         }
         return EnterFolder(folder);
       },
       "Runtime error 150 at 0001:0020.", true, false, true},
  };
}

// Why the case is left out on this file system, or empty.
std::string WhyLeftOut(const FailureCase& c, const TestFileSystem& fileSystem) {
  if (c.needsOwnFileSystem && !fileSystem.ownFileSystem) return "it needs a small file system of its own";
  if (c.needsRoot && ::geteuid() != 0) return "mounting needs root";
  return {};
}

// The current directory's files and folders, sorted, each file with its
// bytes.
std::string Listing() {
  std::vector<std::string> entries;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    entries.push_back(entry.is_directory() ? name + "/" : name + ": " + ReadFile(entry.path()));
  }
  std::sort(entries.begin(), entries.end());
  std::string listing;
  for (const std::string& entry : entries) listing += (listing.empty() ? "" : ", ") + entry;
  return listing;
}

// What a case ends with: its line with an unnamed new file, then with a
// named one (as where the system has no unnamed files), what is left, and
// the line of the plain way.
std::string Outcome(const std::string& unnamed, const std::string& named, const std::string& left,
                    const std::string& plain) {
  return unnamed + " | named: " + named + " | left: " + left + " | the plain way: " + plain;
}

std::string LineOf(FileSystem& files) {
  const std::optional<ReportFailure> failure = SaveReport(files, ReportOfTheTable());
  return failure ? RuntimeErrorLine(*failure) : "no error";
}

// In the case's own process: the case made, the report written both ways
// the program has, what they ended with and left, and then how the plain
// way ends there.
std::string RunCase(const FailureCase& c, const fs::path& folder) {
  if (std::string failed = c.make(folder); !failed.empty()) return "the case could not be made: " + failed;
  PosixFileSystem unnamed;
  const std::string unnamedLine = LineOf(unnamed);
  PosixFileSystem named(PosixFileSystem::Temporaries::Named);
  const std::string namedLine = LineOf(named);
  const std::string left = Listing();
  PlainFileSystem plain;
  return Outcome(unnamedLine, namedLine, left, LineOf(plain));
}

// Removes a tree whose folders a case made read-only.
void RemoveTree(const fs::path& root) {
  std::error_code ignored;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
    if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root, ignored);
}

// In the file system's own process: each case that applies, in a fresh
// folder of its own; a line for each.
std::string RunCases(const TestFileSystem& fileSystem, const fs::path& scratch) {
  fs::path mounted;
  if (std::string failed = MountPrivately(fileSystem, scratch, mounted); !failed.empty()) {
    return "the file system could not be made: " + failed;
  }
  std::string outcomes;
  int number = 0;
  for (const FailureCase& c : FailureCases()) {
    if (!WhyLeftOut(c, fileSystem).empty()) continue;
    const fs::path folder = mounted / ("case-" + std::to_string(++number));
    fs::create_directory(folder);
    const ChildOutcome outcome = RunInChild([&] { return RunCase(c, folder); }, 60s);
    outcomes += c.what + ": " + (outcome.finished ? outcome.said : "still running after 60 s") + "\n";
    RemoveTree(folder);
    fs::remove(folder.string() + ".filler");
  }
  return outcomes;
}

class ReportFailures : public ::testing::TestWithParam<TestFileSystem> {};

TEST_P(ReportFailures, EachEndsWithTheNumberAndStepOfThePlainWrite) {
  const TestFileSystem& fileSystem = GetParam();
  if (const std::string why = WhyNotHere(fileSystem); !why.empty()) GTEST_SKIP() << fileSystem.name << ": " << why;

  std::string expected;
  for (const FailureCase& c : FailureCases()) {
    if (const std::string why = WhyLeftOut(c, fileSystem); !why.empty()) {
      std::cout << "not tried on " << fileSystem.name << ": " << c.what << ", since " << why << "\n";
      continue;
    }
    const auto other = c.otherwiseOn.find(fileSystem.name);
    const std::string line = other == c.otherwiseOn.end() ? c.line : other->second;
    const std::string left = c.keepsOldReport ? std::string("apply.nfo: ") + kOldReport : "";
    expected += c.what + ": " + Outcome(line, line, left, line) + "\n";
  }
  const fs::path scratch = FreshDirectory("report-errors-" + fileSystem.name);
  const ChildOutcome outcome = RunInChild([&] { return RunCases(fileSystem, scratch); }, 120s);
  RemoveTree(scratch);
  ASSERT_TRUE(outcome.finished) << "still running after 120 s";
  EXPECT_EQ(outcome.exitCode, 0) << outcome.said;
  EXPECT_EQ(outcome.said, expected);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ReportFailures, ::testing::ValuesIn(TestFileSystems()),
                         [](const ::testing::TestParamInfo<TestFileSystem>& info) { return info.param.name; });

}  // namespace
}  // namespace tyx::testing
