/*
 * Carries out the program's file calls with POSIX calls and hands back errno values. A file is
 * replaced in steps: CreateTemporary makes a hidden file in the target's folder, Write and Sync
 * bring its contents to the disk, and after Close, Rename puts it over the target and syncs the
 * folder. The new file shares the target's folder because a rename cannot cross file systems. It
 * keeps its hidden name until the caller renames or removes it.
 */
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

namespace tyx {

namespace {

std::string DirectoryOf(const std::string& name) {
  // Keeps the slash, so that DirectoryOf and BaseOf joined give the name back: "a/b.txt" splits
  // into "a/" and "b.txt", and "b.txt" has an empty folder.
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string BaseOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator serves the whole process, so a second call goes on in the sequence and draws
  // another name. The process id sets runs apart where random_device repeats itself.
  static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  // sizeof counts the closing NUL and the range includes its upper end, so the last index is 63 -
  // 2 = 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(8, 'x');
  for (char& ch : suffix) ch = kLetters[pick(generator)];
  return suffix;
}

// The directory holding name, synced so a rename in it survives a crash.
// Best effort: the rename has already happened when this runs.
void SyncDirectoryOf(const std::string& name) {
  const std::string directory = DirectoryOf(name);
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int PosixFileSystem::Inspect(const std::string& name, EntryState& state) {
  state = {};
  struct stat info {};
  // A missing entry leaves the cleared state as it is. stat follows links, so the state describes
  // what a link points to.
  if (::stat(name.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  state.exists = true;
  state.isDirectory = S_ISDIR(info.st_mode);
  if (::geteuid() == 0) {
    // Root may write anything, so only the bits tell a read-only file.
    state.writable = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  } else {
    // AT_EACCESS asks for the effective user, whose rights open() goes by. Only EACCES makes the
    // entry read-only; another error leaves writable true.
    state.writable = ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
  }
  return 0;
}

int PosixFileSystem::CreateTemporary(const std::string& name, std::string& temporaryName, FileHandle& handle) {
  // For "out.txt" the candidates are ".out.txt." and eight random characters.
  const std::string prefix = DirectoryOf(name) + "." + BaseOf(name) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + RandomSuffix();
    // O_EXCL: never an existing file, never through a planted link.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      temporaryName = candidate;
      handle = fd;
      return 0;
    }
    // Only a name already taken is worth another draw.
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PosixFileSystem::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  written = 0;
  // One write may store just a part, so the loop goes on from written, which stays correct when an
  // error ends it.
  while (written < bytes.size()) {
    const ssize_t n = ::write(handle, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Leaves written short without an error, which the caller takes for a full disk.
    if (n == 0) break;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixFileSystem::Sync(FileHandle handle) {
  while (::fsync(handle) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int PosixFileSystem::Close(FileHandle handle) { return ::close(handle) == 0 ? 0 : errno; }

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  SyncDirectoryOf(to);
  return 0;
}

int PosixFileSystem::Remove(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

void PosixFileSystem::WriteStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed at once, or the line could wait in the buffer and appear after later output on
  // standard error.
  std::fflush(stdout);
}

bool PosixFileSystem::StandardErrorIsStandardOutput() const {
  struct stat out {};
  struct stat error {};
  // When either stream cannot be examined the answer is no: a line may then show twice, but it is
  // not held back.
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &error) != 0) return false;
  // Two opens of one terminal are one device, not one open file.
  if (S_ISCHR(out.st_mode) && S_ISCHR(error.st_mode)) return out.st_rdev == error.st_rdev;
  return out.st_dev == error.st_dev && out.st_ino == error.st_ino;
}

}  // namespace tyx
