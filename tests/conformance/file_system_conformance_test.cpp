// What the file-system seam (machine/file_system.h) promises a program
// that reads files, tried on every host's file system: the POSIX one, the
// door's caller's folder, the page's storage and the tests' memory. What
// one is put in place is listed and read back; names come back as their
// bytes; the caller's bounds are kept and nothing partial comes back; a
// link someone planted is never followed; a pipe is never waited for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "tests/conformance/child_run.h"
#include "tests/conformance/file_system_rigs.h"

namespace tyx::testing {

// GoogleTest finds PrintTo by the type's own namespace, so this must stay outside the unnamed one
// below.
void PrintTo(const FileSystemKind& kind, std::ostream* out) { *out << kind.name; }

// PrintToString escapes the name, so control bytes in it do not reach the terminal when a check
// fails.
void PrintTo(const FolderEntry& entry, std::ostream* out) {
  *out << ::testing::PrintToString(entry.name) << " kind " << static_cast<int>(entry.kind) << " size " << entry.size;
}

namespace {

// Serves both as the most bytes for a read and as the most entries for a list.
constexpr std::size_t kEnough = 100;

class FileSystemConformance : public ::testing::TestWithParam<FileSystemKind> {
 protected:
  // GoogleTest makes a new fixture for each case, so what one case plants is not there for the
  // next.
  void SetUp() override { rig_ = GetParam().make(); }

  FileSystem& files() { return rig_->files(); }

  // Replaces `name` with bytes through the seam's four steps.
  void PutInPlace(const std::string& name, const std::string& bytes) {
    FileHandle handle = -1;
    // A failed ASSERT returns from this helper only, and the calling case goes on. The bytes are
    // written and synced before Replace gives them the name, and the handle stays open until Close
    // after that.
    ASSERT_EQ(files().CreateReplacement(name, handle), 0);
    std::size_t written = 0;
    ASSERT_EQ(files().Write(handle, bytes, written), 0);
    ASSERT_EQ(written, bytes.size());
    ASSERT_EQ(files().Sync(handle), 0);
    ASSERT_EQ(files().Replace(handle), 0);
    ASSERT_EQ(files().Close(handle), 0);
  }

  std::vector<FolderEntry> List(const std::string& name = ".") {
    std::vector<FolderEntry> entries;
    EXPECT_EQ(files().ListFolder(name, kEnough, entries), 0) << name;
    return entries;
  }

  std::string Read(const std::string& name) {
    std::string bytes;
    EXPECT_EQ(files().ReadFile(name, kEnough, bytes), 0) << name;
    return bytes;
  }

  // The errno of reading `name`; the bytes must stay empty.
  int ReadRefusal(const std::string& name, std::size_t most = kEnough) {
    // Starts filled, so a refusal that leaves the caller's old bytes in place is caught as well as
    // one that returns part of the file.
    std::string bytes = "left over";
    const int error = files().ReadFile(name, most, bytes);
    EXPECT_EQ(bytes, "") << name;
    return error;
  }

  int ListRefusal(const std::string& name, std::size_t most = kEnough) {
    // One entry to begin with, for the same reason: a refused listing must clear it.
    std::vector<FolderEntry> entries(1);
    const int error = files().ListFolder(name, most, entries);
    EXPECT_TRUE(entries.empty()) << name;
    return error;
  }

  std::unique_ptr<FileSystemRig> rig_;
};

TEST_P(FileSystemConformance, WhatIsPutInPlaceIsListedAndReadBack) {
  EXPECT_EQ(List(), std::vector<FolderEntry>{});
  // Line ends and bytes above 0x7F would show a conversion to text or to another encoding on the
  // way.
  const std::string first = "Name: Zark\r\n\xB0\xB1\xB2\r\n";
  PutInPlace("apply.nfo", first);
  // The whole list is compared, so a working file left behind by the replacement would show as an
  // extra entry.
  EXPECT_EQ(List(), (std::vector<FolderEntry>{{"apply.nfo", EntryKind::PlainFile, first.size()}}));
  EXPECT_EQ(Read("apply.nfo"), first);

  // Seven bytes over the earlier 17: a file written over but not cut short would keep the old
  // tail.
  PutInPlace("apply.nfo", "again\r\n");
  EXPECT_EQ(List(), (std::vector<FolderEntry>{{"apply.nfo", EntryKind::PlainFile, 7}}));
  EXPECT_EQ(Read("apply.nfo"), "again\r\n");
}

TEST_P(FileSystemConformance, NamesComeBackAsTheirBytesSortedByThem) {
  // Whoever shows these quotes them; the file system hands them back as
  // they are, so each can be read again.
  const std::vector<std::string> names = {"a\x1B[2J\nreport", "b", "\xE9t\xE9", "\xFF"};
  // Planted last name first, so a list in order of creation fails. The order wanted is by unsigned
  // byte: 0x61, 0x62, 0xE9, 0xFF; comparing signed chars would put 0xE9 first.
  for (auto name = names.rbegin(); name != names.rend(); ++name) rig_->PlantFile(*name, "bytes of " + *name);
  const std::vector<FolderEntry> entries = List();
  ASSERT_EQ(entries.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The planted text is 9 characters and then the name, so the file called b has 10 bytes.
    EXPECT_EQ(entries[i], (FolderEntry{names[i], EntryKind::PlainFile, 9 + names[i].size()}));
    EXPECT_EQ(Read(entries[i].name), "bytes of " + names[i]);
  }
}

TEST_P(FileSystemConformance, TheCallersBoundsAreKeptAndNothingPartialComesBack) {
  rig_->PlantFile("big", std::string(1000, 'x'));
  rig_->PlantFile("empty", "");
  rig_->PlantFile("small", "s");
  // The bound is inclusive: 1000 bytes are refused at 999 and read whole at 1000.
  EXPECT_EQ(ReadRefusal("big", 999), EFBIG);
  std::string bytes;
  EXPECT_EQ(files().ReadFile("big", 1000, bytes), 0);
  EXPECT_EQ(bytes, std::string(1000, 'x'));
  // bytes still holds the 1000 characters of the last read, so this also shows that reading an
  // empty file clears it. A bound of 0 is enough for a file of 0 bytes.
  EXPECT_EQ(files().ReadFile("empty", 0, bytes), 0);
  EXPECT_EQ(bytes, "");

  // Three files were planted, so a bound of 2 is one short and a bound of 3 just fits.
  EXPECT_EQ(ListRefusal(".", 2), EOVERFLOW);
  std::vector<FolderEntry> entries;
  EXPECT_EQ(files().ListFolder(".", 3, entries), 0);
  EXPECT_EQ(entries.size(), 3u);
}

TEST_P(FileSystemConformance, MissingNamesAndNamesOfTheWrongKindAreRefused) {
  rig_->PlantFile("file", "f");
  EXPECT_EQ(ReadRefusal("missing"), ENOENT);
  EXPECT_EQ(ListRefusal("missing"), ENOENT);
  EXPECT_EQ(ListRefusal("file"), ENOTDIR);
  EXPECT_EQ(ReadRefusal("."), EISDIR);
  // The checks above hold for each kind; those below need PlantFolder, which throws on a kind
  // without folders.
  if (!GetParam().folders) return;

  rig_->PlantFolder("sub");
  rig_->PlantFile("sub/inner", "in");
  EXPECT_EQ(List(), (std::vector<FolderEntry>{{"file", EntryKind::PlainFile, 1}, {"sub", EntryKind::Folder, 0}}));
  EXPECT_EQ(List("sub"), (std::vector<FolderEntry>{{"inner", EntryKind::PlainFile, 2}}));
  EXPECT_EQ(Read("sub/inner"), "in");
  EXPECT_EQ(ReadRefusal("sub"), EISDIR);
  EXPECT_EQ(ListRefusal("sub/inner"), ENOTDIR);
  // A plain file used as a folder on the way gives ENOTDIR, while a name missing from a real
  // folder gives ENOENT.
  EXPECT_EQ(ReadRefusal("file/inner"), ENOTDIR);
  EXPECT_EQ(ReadRefusal("sub/missing"), ENOENT);
}

TEST_P(FileSystemConformance, APlantedLinkIsNeverFollowed) {
  if (!GetParam().links) GTEST_SKIP() << GetParam().name << " holds no links";
  // On disk the link is given away with lchown, which needs root. The memory kind is skipped along
  // with the rest, though its planting needs no such right.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link that is someone else's";
  rig_->PlantFile("victim", "precious");
  rig_->PlantLink("planted", "victim", true);
  if (GetParam().folders) {
    rig_->PlantFolder("hidden");
    rig_->PlantFile("hidden/secret", "precious");
    rig_->PlantLink("door", "hidden", true);
  }
  for (const FolderEntry& entry : List()) {
    if (entry.name == "planted" || entry.name == "door") {
      EXPECT_EQ(entry.kind, EntryKind::UnusableLink) << entry.name;
    }
  }
  EXPECT_EQ(ReadRefusal("planted"), EACCES);
  if (GetParam().folders) {
    EXPECT_EQ(ListRefusal("door"), EACCES);
    // Here the link is in the middle of the path and the last name is a plain file, so checking
    // only the last name would let this through.
    EXPECT_EQ(ReadRefusal("door/secret"), EACCES);
  }
}

TEST_P(FileSystemConformance, TheUsersOwnLinkIsFollowedWhereLinksAreFollowedAtAll) {
  if (!GetParam().links) GTEST_SKIP() << GetParam().name << " holds no links";
  rig_->PlantFile("target", "mine");
  rig_->PlantLink("mine", "target", false);
  // Its target is never planted. The answer wanted is EACCES, as for other unusable links, and not
  // the ENOENT of a missing name.
  rig_->PlantLink("dangling", "nothing", false);
  const std::vector<FolderEntry> entries = List();
  // A followed link is listed as what it leads to, a plain file with the target's 4 bytes;
  // otherwise it is an unusable link of size 0.
  const EntryKind own = GetParam().followsOwnLinks ? EntryKind::PlainFile : EntryKind::UnusableLink;
  EXPECT_EQ(entries, (std::vector<FolderEntry>{{"dangling", EntryKind::UnusableLink, 0},
                                               {"mine", own, own == EntryKind::PlainFile ? 4u : 0u},
                                               {"target", EntryKind::PlainFile, 4}}));
  if (GetParam().followsOwnLinks) {
    EXPECT_EQ(Read("mine"), "mine");
  } else {
    EXPECT_EQ(ReadRefusal("mine"), EACCES);
  }
  EXPECT_EQ(ReadRefusal("dangling"), EACCES);
}

TEST_P(FileSystemConformance, APipeIsListedButNeverWaitedFor) {
  if (!GetParam().pipes) GTEST_SKIP() << GetParam().name << " holds no pipes";
  // Nobody writes to it: a read that opened it would wait for ever, so it
  // is tried in a child with a watchdog.
  rig_->PlantPipe("pipe");
  EXPECT_EQ(List(), (std::vector<FolderEntry>{{"pipe", EntryKind::Other, 0}}));
  // The fork copies the fixture and the working directory, so the child reads through the same
  // rig. It leaves by _exit, so its copy of the rig is not destroyed and the folder stays for the
  // parent.
  const ChildOutcome outcome = RunInChild(
      [this] {
        std::string bytes;
        return std::to_string(files().ReadFile("pipe", kEnough, bytes)) + " " + bytes;
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(outcome.finished) << "reading the pipe waited";
  // The report is the error, a space and the bytes read, so nothing after the space means that no
  // bytes came back.
  EXPECT_EQ(outcome.said, std::to_string(EINVAL) + " ");
}

// The kind's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(FileSystems, FileSystemConformance, ::testing::ValuesIn(FileSystemKinds()),
                         [](const ::testing::TestParamInfo<FileSystemKind>& info) { return info.param.name; });

}  // namespace
}  // namespace tyx::testing
