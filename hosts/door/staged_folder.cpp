#include "hosts/door/staged_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "host_shared/posix/random_suffix.h"

namespace tyx {

namespace {

constexpr std::string_view kPrefix = ".new.";
// Removes the plain files in the folder `fd` and then the folder itself.
void RemoveWithFiles(int parent, int fd, const std::string& name) {
  const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0) {
    if (DIR* entries = ::fdopendir(listing)) {
      std::vector<std::string> names;
      while (const dirent* entry = ::readdir(entries)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") names.push_back(entryName);
      }
      for (const std::string& entryName : names) ::unlinkat(fd, entryName.c_str(), 0);
      ::closedir(entries);
    } else {
      ::close(listing);
    }
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Takes the staging lock; false when the folder was removed as a dead run's meanwhile.
bool LockAsLive(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;  // no locks here: go on without
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

// Removes the staging folders in `parent` whose run has died: their lock is free.
void RemoveAbandoned(int parent) {
  const int listing = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) {
    if (IsStagingName(entry->d_name)) names.push_back(entry->d_name);
  }
  ::closedir(entries);
  for (const std::string& name : names) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) RemoveWithFiles(parent, fd, name);
    ::close(fd);
  }
}

}  // namespace

bool IsStagingName(const std::string& entry) {
  if (entry.size() < kPrefix.size() + 2 + kRandomSuffixLength || entry.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  const std::size_t dot = entry.size() - kRandomSuffixLength - 1;
  if (entry[dot] != '.') return false;
  return IsRandomSuffix(std::string_view(entry).substr(dot + 1));
}

StagedFolder::~StagedFolder() { Discard(); }

int StagedFolder::Make(int parent, const std::string& name, unsigned mode) {
  Discard();
  RemoveAbandoned(parent);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = std::string(kPrefix) + name + "." + RandomSuffix();
    if (::mkdirat(parent, candidate.c_str(), static_cast<mode_t>(mode)) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    const int fd = ::openat(parent, candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // taken for a dead run's before it was locked
      return errno;
    }
    if (!LockAsLive(fd)) {
      ::close(fd);
      continue;
    }
    parent_ = parent;
    fd_ = fd;
    hiddenName_ = candidate;
    return 0;
  }
  return EEXIST;
}

int StagedFolder::PutInPlace(const std::string& name, int& folder) {
  if (fd_ < 0) return EBADF;
  // Never over an existing folder, even an empty one: another run's report
  // may be on its way into it.
  int result = ::renameat2(parent_, hiddenName_.c_str(), parent_, name.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    // A file system without the flag: a plain rename fails on a folder with
    // anything in it and replaces only an empty one, which holds no report.
    result = ::renameat(parent_, hiddenName_.c_str(), parent_, name.c_str());
  }
  if (result != 0) return errno == ENOTEMPTY ? EEXIST : errno;
  ::flock(fd_, LOCK_UN);  // the staging's lock; the named folder has locks of its own
  folder = fd_;
  fd_ = -1;
  hiddenName_.clear();
  return 0;
}

void StagedFolder::Discard() {
  if (fd_ < 0) return;
  RemoveWithFiles(parent_, fd_, hiddenName_);
  ::close(fd_);
  fd_ = -1;
  hiddenName_.clear();
}

}  // namespace tyx
