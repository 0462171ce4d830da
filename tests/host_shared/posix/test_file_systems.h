#pragma once
// The file systems a home or working folder is on, each made fresh for one
// test: tmpfs, ext4, xfs and btrfs (on a loop device), overlayfs (on a
// tmpfs), and the folder TMPDIR names as it is. A file system is mounted in
// a private mount namespace of the process that asks for it, a child of the
// test's own, so the mount and its loop device go when that process ends,
// however it ends, and no other process sees them.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tyx::testing {

struct TestFileSystem {
  std::string name;  // its type, or "TMPDIR" for the folder TMPDIR names
  // Made for the test alone, and small, so it can be filled up.
  bool ownFileSystem = true;
};

// Every kind, whether or not it can be made here.
std::vector<TestFileSystem> TestFileSystems();

// Why it cannot be made here (mounting needs root; a tool or the kernel's
// support missing), or empty.
std::string WhyNotHere(const TestFileSystem& fileSystem);

// In the calling process, which must be a child of its own: enters a
// private mount namespace (where it may mount, that is as root) and makes
// the file system at `folder`, with what it needs (an image, the layers) in
// `scratch`. Empty, or what failed.
std::string MountPrivately(const TestFileSystem& fileSystem, const std::filesystem::path& scratch,
                           std::filesystem::path& folder);

// Takes every free block of the file system into the new file `filler`
// (preallocated where the file system can, so an image below it stays
// sparse), until not one byte more fits. Empty, or what failed.
std::string FillUp(const std::filesystem::path& filler);

// A small tmpfs for a test in the test's own process: mounted at `folder`
// in a private mount namespace that a child process holds while this
// lives, reached from here through Path(). When the test process ends,
// however it ends, the child ends too, and the mount with its namespace.
class PrivateTmpfs {
 public:
  PrivateTmpfs(const std::filesystem::path& folder, const std::string& size);
  ~PrivateTmpfs();
  PrivateTmpfs(const PrivateTmpfs&) = delete;
  PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;

  // Why there is no tmpfs (mounting needs root), or empty.
  const std::string& Failure() const { return failure_; }
  // The folder as this process reaches it: through the holder's root.
  std::filesystem::path Path() const;

 private:
  std::filesystem::path folder_;
  std::string failure_;
  pid_t holder_ = -1;
  int hold_ = -1;  // the holder lives until this closes
};

}  // namespace tyx::testing
