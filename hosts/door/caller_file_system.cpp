/*
 * Keeps one caller's report in one folder, by two routes that CreateReplacement chooses between.
 * With no folder yet, the file is written in a staging folder and Replace hands it to LandStaged;
 * with a folder there, the file is written in it under a lock held from CreateReplacement until
 * Replace succeeds or Close runs. Both routes share folder_, which is opened on first need and
 * then kept, and Close cleans up after either.
 */
#include "hosts/door/caller_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host_shared/posix/folder_reading.h"
#include "host_shared/posix/write_permission.h"

namespace tyx {

namespace {

constexpr unsigned kFolderMode = 0750;

}  // namespace

CallerFileSystem::CallerFileSystem(int reportsFolder, std::string folderName)
    : reportsFolder_(reportsFolder), folderName_(std::move(folderName)) {}

// Unlock acts on folder_, so it comes before the descriptor is closed.
CallerFileSystem::~CallerFileSystem() {
  Unlock();
  staged_.Discard();
  if (folder_ >= 0) ::close(folder_);
  if (reportsFolder_ >= 0) ::close(reportsFolder_);
}

// A failure is not remembered: the next call tries again and finds a folder that another run has
// made since. A link in the folder's place fails with an error other than ENOENT, so it is not
// taken for a missing folder.
int CallerFileSystem::OpenFolder() {
  if (folder_ >= 0) return 0;
  folder_ = ::openat(reportsFolder_, folderName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return folder_ >= 0 ? 0 : errno;
}

// Needs folder_ open. Waits as long as another holder keeps the lock, and starts again when a
// signal interrupts the wait.
int CallerFileSystem::Lock() {
  if (locked_) return 0;
  while (::flock(folder_, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  locked_ = true;
  return 0;
}

// Descriptors copied from folder_ share its lock, so closing one of them would not release it; the
// explicit unlock does, for all copies at once.
void CallerFileSystem::Unlock() {
  if (!locked_) return;
  ::flock(folder_, LOCK_UN);
  locked_ = false;
}

int CallerFileSystem::Inspect(const std::string& name, EntryState& state) {
  state = {};
  if (const int error = OpenFolder()) {
    if (error != ENOENT) return error;
    // No report yet: the folder comes with the first one.
    state.folderWritable = MayWriteAt(reportsFolder_, ".");
    return 0;
  }
  state.folderWritable = MayWriteAt(reportsFolder_, folderName_.c_str());
  struct stat info {};
  // A missing file is an answer, not a failure: 0 is returned with the folder's state alone filled
  // in.
  if (::fstatat(folder_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(info.st_mode)) {
    // The door made this folder; a link in it is nobody's to follow.
    state.unusableLink = true;
    return 0;
  }
  state.exists = true;
  state.isPlainFile = S_ISREG(info.st_mode);
  state.writable = MayWriteAt(folder_, name.c_str());
  return 0;
}

int CallerFileSystem::CreateReplacement(const std::string& name, FileHandle& handle) {
  const int opened = OpenFolder();
  if (opened == ENOENT) {
    // The caller's first report: written out of sight, named when whole.
    if (const int error = staged_.Make(reportsFolder_, folderName_, kFolderMode)) return error;
    // A copy, since staged_ still needs its own descriptor when the folder is put in place.
    const int folder = ::fcntl(staged_.Fd(), F_DUPFD_CLOEXEC, 3);
    const int error = folder < 0 ? errno : replacements_.Create(folder, name, handle);
    if (error) staged_.Discard();
    stagedName_ = name;
    return error;
  }
  if (opened) return opened;
  struct stat info {};
  if (::fstatat(folder_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) return EACCES;
  if (const int error = Lock()) return error;
  const int folder = ::fcntl(folder_, F_DUPFD_CLOEXEC, 3);
  if (folder < 0) {
    const int error = errno;
    Unlock();
    return error;
  }
  if (const int error = replacements_.Create(folder, name, handle)) {
    Unlock();
    return error;
  }
  return 0;
}

int CallerFileSystem::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  return replacements_.Write(handle, bytes, written);
}

int CallerFileSystem::Sync(FileHandle handle) { return replacements_.Sync(handle); }

int CallerFileSystem::LandStaged(const std::string& name) {
  int placed = -1;
  const int error = staged_.PutInPlace(folderName_, placed);
  if (error == 0) {
    folder_ = placed;
    // The folder's entry, as the report's, reaches the disk.
    ::fsync(reportsFolder_);
    return 0;
  }
  // Only EEXIST has a second way; after any other error Replace discards the staged report.
  if (error != EEXIST) return error;
  // Another node's report for the same caller came first: this one replaces
  // it inside the folder, under the folder's lock.
  if (const int opened = OpenFolder()) return opened;
  if (const int locked = Lock()) return locked;
  // The rename swaps the whole report in at once, so a reader finds either the old one or the new
  // one.
  const int moved = ::renameat(staged_.Fd(), name.c_str(), folder_, name.c_str()) == 0 ? 0 : errno;
  Unlock();
  if (moved == 0) staged_.Discard();
  return moved;
}

int CallerFileSystem::Replace(FileHandle handle) {
  // The staged route takes no lock while writing, since no other run works in its staging folder.
  if (staged_.Made()) {
    if (const int error = replacements_.Replace(handle)) return error;
    const int error = LandStaged(stagedName_);
    if (error) staged_.Discard();  // nothing has changed for the caller's folder
    return error;
  }
  const int error = replacements_.Replace(handle);
  // After a failure the lock stays held until Close, so the unfinished replacement is still
  // guarded.
  if (!error) Unlock();
  return error;
}

int CallerFileSystem::Close(FileHandle handle) {
  const int error = replacements_.Close(handle);
  staged_.Discard();  // a report never put in place
  Unlock();
  return error;
}

int CallerFileSystem::ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) {
  entries.clear();
  // Before the first report "." lists as empty, while any other name gives ENOENT.
  if (const int error = OpenFolder()) return error == ENOENT && name == "." ? 0 : error;
  return ListFolderAt(folder_, name, LinkRule::NoLinksInside, most, entries);
}

int CallerFileSystem::ReadFile(const std::string& name, std::size_t most, std::string& bytes) {
  bytes.clear();
  if (const int error = OpenFolder()) return error;
  return ReadFileAt(folder_, name, LinkRule::NoLinksInside, most, bytes);
}

}  // namespace tyx
