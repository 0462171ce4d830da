#pragma once
// The file systems a home or working folder is on, each made fresh for one
// test: tmpfs, ext4, xfs and btrfs (on a loop device), overlayfs (on a
// tmpfs), and the folder TMPDIR names as it is. A file system is mounted in
// a private mount namespace of the process that asks for it, a child of the
// test's own, so the mount and its loop device go when that process ends,
// however it ends, and no other process sees them.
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

}  // namespace tyx::testing
