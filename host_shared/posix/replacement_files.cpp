#include "host_shared/posix/replacement_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "host_shared/posix/random_suffix.h"

namespace tyx {

namespace {

std::string TemporaryPrefix(const std::string& name) { return "." + name + "."; }

bool IsTemporaryName(std::string_view entry, const std::string& name) {
  const std::string prefix = TemporaryPrefix(name);
  return entry.substr(0, prefix.size()) == prefix && IsRandomSuffix(entry.substr(prefix.size()));
}

// Takes the lock that tells other runs the file is alive. False when the
// file under that name was taken for a dead run's and removed meanwhile.
bool LockAsLive(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;  // no locks here: go on without
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

// Removes `entry` when it is a hidden replacement whose run has died: its
// lock is free.
void RemoveIfAbandoned(int folder, const char* entry) {
  struct stat named {};
  if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  const int fd = ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // Still the file looked at, and its lock free: the run that made it is gone.
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlinkat(folder, entry, 0);
  }
  ::close(fd);
}

// Best effort: a folder we cannot list keeps its leftovers.
void RemoveAbandonedReplacements(int folder, const std::string& name) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    if (IsTemporaryName(entry->d_name, name)) RemoveIfAbandoned(folder, entry->d_name);
  }
  ::closedir(entries);
}

// Whether the folder has been removed: it has no links left. tmpfs, xfs,
// btrfs and overlayfs still make unnamed files in such a folder, which
// fail only when they are put in place.
bool Removed(int folder) {
  struct stat info {};
  return ::fstat(folder, &info) == 0 && info.st_nlink == 0;
}

// An unnamed file in the folder, locked; -1 where the system has none, and
// where the folder has been removed: there the unnamed file's success says
// nothing of whether the folder takes a new file.
int CreateUnnamed(int folder) {
#ifdef O_TMPFILE
  const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (Removed(folder)) {
    ::close(fd);
    return -1;
  }
  ::flock(fd, LOCK_EX | LOCK_NB);  // nobody else can see it yet
  return fd;
#else
  (void)folder;
  return -1;
#endif
}

// A new file under a fresh hidden name, locked. O_EXCL and O_NOFOLLOW: never
// an existing file, never through a planted link.
int CreateNamed(int folder, const std::string& name, int& fd, std::string& temporaryName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TemporaryPrefix(name) + RandomSuffix();
    fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (LockAsLive(fd)) {
      temporaryName = candidate;
      return 0;
    }
    ::close(fd);  // another run took it for a dead one's; try another name
  }
  return EEXIST;
}

// Gives the unnamed file `fd` the name `name` in the folder.
int LinkUnnamed(int fd, int folder, const std::string& name) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, path, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
#ifdef AT_EMPTY_PATH
  if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  }
#endif
  return errno;
}

// The old file's owner and group where we may set them (a user may give a
// file a group of theirs, not another owner), and always its permission
// bits, so a private report stays private. The owner goes first: changing
// it may clear mode bits.
int TakeOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  return ::fchmod(fd, old.st_mode & 0777) == 0 ? 0 : errno;
}

}  // namespace

ReplacementFiles::~ReplacementFiles() {
  while (!replacements_.empty()) Close(replacements_.begin()->first);
}

int ReplacementFiles::Create(int folder, const std::string& name, FileHandle& handle) {
  Replacement replacement;
  replacement.name = name;
  replacement.folder = folder;
  RemoveAbandonedReplacements(replacement.folder, name);

  struct stat old {};
  const bool hasOld =
      ::fstatat(replacement.folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);

  int fd = temporaries_ == Temporaries::Unnamed ? CreateUnnamed(replacement.folder) : -1;
  if (fd < 0) {
    // No unnamed file: a named one says why creating the report fails, as
    // the file system tells it to a plain create (ENOENT in a removed
    // folder), or it is made where unnamed files are not.
    if (const int error = CreateNamed(replacement.folder, name, fd, replacement.temporaryName)) {
      ::close(replacement.folder);
      return error;
    }
  }
  replacements_[fd] = replacement;
  if (hasOld) {
    if (const int error = TakeOwnerAndMode(fd, old)) {
      Close(fd);
      return error;
    }
  }
  handle = fd;
  return 0;
}

int ReplacementFiles::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(handle, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReplacementFiles::Sync(FileHandle handle) {
  while (::fsync(handle) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int ReplacementFiles::Replace(FileHandle handle) {
  const auto found = replacements_.find(handle);
  if (found == replacements_.end()) return EBADF;
  Replacement& replacement = found->second;
  for (int attempt = 0; replacement.temporaryName.empty(); ++attempt) {
    const std::string candidate = TemporaryPrefix(replacement.name) + RandomSuffix();
    const int error = LinkUnnamed(handle, replacement.folder, candidate);
    if (error == 0) replacement.temporaryName = candidate;
    else if (error != EEXIST || attempt == 100) return error;
  }
  if (::renameat(replacement.folder, replacement.temporaryName.c_str(), replacement.folder,
                 replacement.name.c_str()) != 0) {
    return errno;
  }
  replacement.temporaryName.clear();
  ::fsync(replacement.folder);  // best effort: the rename has happened
  return 0;
}

int ReplacementFiles::Close(FileHandle handle) {
  const auto found = replacements_.find(handle);
  if (found != replacements_.end()) {
    // Removed while our lock still tells other runs it is alive.
    if (!found->second.temporaryName.empty()) ::unlinkat(found->second.folder, found->second.temporaryName.c_str(), 0);
    ::close(found->second.folder);
    replacements_.erase(found);
  }
  return ::close(handle) == 0 ? 0 : errno;
}

}  // namespace tyx
