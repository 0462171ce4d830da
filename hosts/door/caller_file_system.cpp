#include "hosts/door/caller_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace tyx {

namespace {

constexpr mode_t kFolderMode = 0750;

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(8, 'x');
  for (char& ch : suffix) ch = kLetters[pick(generator)];
  return suffix;
}

}  // namespace

CallerFileSystem::CallerFileSystem(int reportsFolder, std::string folderName)
    : reportsFolder_(reportsFolder), folderName_(std::move(folderName)) {}

CallerFileSystem::~CallerFileSystem() {
  Unlock();
  if (folder_ >= 0) ::close(folder_);
  if (reportsFolder_ >= 0) ::close(reportsFolder_);
}

int CallerFileSystem::OpenFolder() {
  if (folder_ >= 0) return 0;
  if (::mkdirat(reportsFolder_, folderName_.c_str(), kFolderMode) != 0 && errno != EEXIST) return errno;
  folder_ = ::openat(reportsFolder_, folderName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return folder_ >= 0 ? 0 : errno;
}

int CallerFileSystem::Lock() {
  if (locked_) return 0;
  while (::flock(folder_, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  locked_ = true;
  return 0;
}

void CallerFileSystem::Unlock() {
  if (!locked_) return;
  ::flock(folder_, LOCK_UN);
  locked_ = false;
}

int CallerFileSystem::Inspect(const std::string& name, EntryState& state) {
  state = {};
  if (const int error = OpenFolder()) return error;
  struct stat info {};
  if (::fstatat(folder_, name.c_str(), &info, 0) != 0) return errno == ENOENT ? 0 : errno;
  state.exists = true;
  state.isDirectory = S_ISDIR(info.st_mode);
  if (::geteuid() == 0) {
    state.writable = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  } else {
    state.writable = ::faccessat(folder_, name.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
  }
  return 0;
}

int CallerFileSystem::CreateTemporary(const std::string& name, std::string& temporaryName, FileHandle& handle) {
  if (const int error = OpenFolder()) return error;
  if (const int error = Lock()) return error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = "." + name + "." + RandomSuffix();
    const int fd = ::openat(folder_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      temporaryName = candidate;
      handle = fd;
      return 0;
    }
    if (errno != EEXIST) {
      const int error = errno;
      Unlock();
      return error;
    }
  }
  Unlock();
  return EEXIST;
}

int CallerFileSystem::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  return files_.Write(handle, bytes, written);
}

int CallerFileSystem::Sync(FileHandle handle) { return files_.Sync(handle); }

int CallerFileSystem::Close(FileHandle handle) { return files_.Close(handle); }

int CallerFileSystem::Rename(const std::string& from, const std::string& to) {
  int error = OpenFolder();
  if (!error && ::renameat(folder_, from.c_str(), folder_, to.c_str()) != 0) error = errno;
  // Best effort, as the rename has happened: the folder synced, so it lasts.
  if (!error) ::fsync(folder_);
  Unlock();
  return error;
}

int CallerFileSystem::Remove(const std::string& name) {
  int error = OpenFolder();
  if (!error && ::unlinkat(folder_, name.c_str(), 0) != 0) error = errno;
  Unlock();
  return error;
}

void CallerFileSystem::WriteStandardOutput(std::string_view text) { files_.WriteStandardOutput(text); }

}  // namespace tyx
