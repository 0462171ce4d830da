#include "tests/host_shared/posix/test_file_systems.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "tests/support/binary_support.h"

namespace tyx::testing {

namespace fs = std::filesystem;

namespace {

// The block-device kinds: the tool that makes one, and an image size it
// takes (xfs and btrfs refuse smaller ones). Images are sparse files.
struct ImageKind {
  const char* name;
  const char* mkfs;
  const char* options;  // -m 0: no blocks kept for root, who runs this test
  std::uintmax_t bytes;
};
constexpr ImageKind kImageKinds[] = {
    {"ext4", "mkfs.ext4", "-q -F -m 0", 16u << 20},
    {"xfs", "mkfs.xfs", "-q -f", 300u << 20},
    {"btrfs", "mkfs.btrfs", "-q -f", 128u << 20},
};

const ImageKind* ImageKindOf(const std::string& name) {
  for (const ImageKind& kind : kImageKinds) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

// A tool in the superuser's folders, which a user's PATH may leave out.
std::string FindTool(const std::string& tool) {
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    const std::string path = folder + tool;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// Whether the kernel has the file system, built in or as a module it loads
// on the first mount.
bool KernelHas(const std::string& type) {
  std::ifstream known("/proc/filesystems");
  std::string line;
  while (std::getline(known, line)) {
    if (line.size() > type.size() && line.compare(line.size() - type.size() - 1, std::string::npos, "\t" + type) == 0) {
      return true;
    }
  }
  const std::string modprobe = FindTool("modprobe");
  return !modprobe.empty() && RunCommand(ShellQuote(modprobe) + " -n -q " + ShellQuote(type)).exitCode == 0;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Runs a command; empty, or what it said when it failed.
std::string Run(const std::string& command) {
  const RunResult result = RunCommand(command);
  return result.exitCode == 0 ? std::string() : command + " failed (" + std::to_string(result.exitCode) + "): " + result.output;
}

std::string MountTmpfs(const fs::path& folder) {
  if (::mount("tyx-test", folder.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) return Errno("mounting a tmpfs");
  return {};
}

// The upper layer, where all writes go, on a small tmpfs of its own.
std::string MountOverlay(const fs::path& scratch, const fs::path& folder) {
  const fs::path layers = scratch / "layers";
  fs::create_directories(layers);
  if (std::string failed = MountTmpfs(layers); !failed.empty()) return failed;
  for (const char* layer : {"lower", "upper", "work"}) fs::create_directory(layers / layer);
  const std::string options = "lowerdir=" + (layers / "lower").string() + ",upperdir=" + (layers / "upper").string() +
                              ",workdir=" + (layers / "work").string();
  if (::mount("tyx-test", folder.c_str(), "overlay", 0, options.c_str()) != 0) return Errno("mounting an overlay");
  return {};
}

// mount(8) sets up the loop device and frees it again when the file system
// is unmounted, as it is when the namespace goes. The image is unlinked at
// once: the loop device holds it open.
std::string MountImage(const ImageKind& kind, const fs::path& scratch, const fs::path& folder) {
  const fs::path image = scratch / (std::string(kind.name) + ".img");
  { std::ofstream(image, std::ios::binary); }
  fs::resize_file(image, kind.bytes);
  std::string failed = Run(ShellQuote(FindTool(kind.mkfs)) + " " + kind.options + " " + ShellQuote(image.string()));
  if (failed.empty()) {
    failed = Run(ShellQuote(FindTool("mount")) + " -o loop " + ShellQuote(image.string()) + " " + ShellQuote(folder.string()));
  }
  fs::remove(image);
  return failed;
}

}  // namespace

std::vector<TestFileSystem> TestFileSystems() {
  return {{"TMPDIR", false}, {"tmpfs"}, {"ext4"}, {"xfs"}, {"btrfs"}, {"overlay"}};
}

std::string WhyNotHere(const TestFileSystem& fileSystem) {
  if (!fileSystem.ownFileSystem) return {};
  if (::geteuid() != 0) return "mounting a file system needs root";
  if (!KernelHas(fileSystem.name)) return "the kernel has no " + fileSystem.name;
  if (const ImageKind* kind = ImageKindOf(fileSystem.name)) {
    if (FindTool(kind->mkfs).empty()) return std::string(kind->mkfs) + " is not installed (scripts/setup --for-tests installs it)";
    if (::access("/dev/loop-control", F_OK) != 0) return "no loop devices here";
  }
  return {};
}

std::string MountPrivately(const TestFileSystem& fileSystem, const fs::path& scratch, fs::path& folder) {
  folder = scratch / fileSystem.name;
  fs::create_directories(folder);
  if (::geteuid() != 0) return fileSystem.ownFileSystem ? "mounting a file system needs root" : "";
  // Nothing mounted here reaches the namespace we came from, nor the reverse.
  if (::unshare(CLONE_NEWNS) != 0) return Errno("a mount namespace of our own");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Errno("making our mounts private");
  if (!fileSystem.ownFileSystem) return {};
  if (fileSystem.name == "tmpfs") return MountTmpfs(folder);
  if (fileSystem.name == "overlay") return MountOverlay(scratch, folder);
  if (const ImageKind* kind = ImageKindOf(fileSystem.name)) return MountImage(*kind, scratch, folder);
  return "no way to make " + fileSystem.name;
}

}  // namespace tyx::testing
