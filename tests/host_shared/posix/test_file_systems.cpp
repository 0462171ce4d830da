#include "tests/host_shared/posix/test_file_systems.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Nothing mounted from here on reaches the namespace we came from, nor the
// reverse.
std::string EnterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) return Errno("a mount namespace of our own");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Errno("making our mounts private");
  return {};
}

std::string MountTmpfs(const fs::path& folder, const std::string& size = "1m") {
  const std::string options = "size=" + size + ",mode=0755";
  if (::mount("tyx-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return Errno("mounting a tmpfs");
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
  if (std::string failed = EnterPrivateMountNamespace(); !failed.empty()) return failed;
  if (!fileSystem.ownFileSystem) return {};
  if (fileSystem.name == "tmpfs") return MountTmpfs(folder);
  if (fileSystem.name == "overlay") return MountOverlay(scratch, folder);
  if (const ImageKind* kind = ImageKindOf(fileSystem.name)) return MountImage(*kind, scratch, folder);
  return "no way to make " + fileSystem.name;
}

std::string FillUp(const fs::path& filler) {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Errno("making the filler");
  off_t end = 0;
  for (off_t size = off_t{1} << 32; size >= 4096;) {
    if (::fallocate(fd, 0, end, size) == 0) {
      end += size;
    } else if (errno == ENOSPC || errno == EOPNOTSUPP || errno == EFBIG) {
      size /= 2;
    } else {
      ::close(fd);
      return Errno("preallocating the filler");
    }
  }
  // Then ever smaller pieces, for what preallocation left.
  const std::string block(4096, '\0');
  ::lseek(fd, end, SEEK_SET);
  for (std::size_t size = block.size(); size > 0;) {
    if (::write(fd, block.data(), size) < static_cast<ssize_t>(size)) size /= 2;
  }
  ::fsync(fd);
  ::close(fd);
  return {};
}

PrivateTmpfs::PrivateTmpfs(const fs::path& folder, const std::string& size) : folder_(fs::absolute(folder)) {
  if (::geteuid() != 0) {
    failure_ = "mounting a tmpfs needs root";
    return;
  }
  int ready[2];
  int hold[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    failure_ = Errno("a pipe");
    return;
  }
  if (::pipe2(hold, O_CLOEXEC) != 0) {
    failure_ = Errno("a pipe");
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  const pid_t parent = ::getpid();
  holder_ = ::fork();
  if (holder_ < 0) {
    failure_ = Errno("fork");
    for (const int fd : {ready[0], ready[1], hold[0], hold[1]}) ::close(fd);
    return;
  }
  if (holder_ == 0) {
    // Ends with the test process, even when that is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::close(ready[0]);
    ::close(hold[1]);
    std::string failed = EnterPrivateMountNamespace();
    if (failed.empty()) failed = MountTmpfs(folder_, size);
    if (!failed.empty()) (void)!::write(ready[1], failed.data(), failed.size());
    ::close(ready[1]);
    char byte;
    while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  hold_ = hold[1];
  // What the holder says, once it has mounted or failed to.
  char buffer[256];
  ssize_t n = 0;
  while ((n = ::read(ready[0], buffer, sizeof buffer)) != 0) {
    if (n > 0) failure_.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(ready[0]);
}

PrivateTmpfs::~PrivateTmpfs() {
  if (hold_ >= 0) ::close(hold_);
  if (holder_ > 0) {
    while (::waitpid(holder_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

fs::path PrivateTmpfs::Path() const {
  return fs::path("/proc") / std::to_string(holder_) / "root" / folder_.relative_path();
}

}  // namespace tyx::testing
