/*
 * Gives each written file a new folder of its own. CreateReplacement opens the file in a staging
 * folder, Write passes the bytes on and keeps the first of them, and Replace names the folder from
 * the clock and a label drawn from those bytes. Close drops a staging folder that was never put in
 * place. ListFolder and ReadFile go through lastFolderFd_, which Replace sets only on success.
 */
#include "hosts/door/application_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host_shared/posix/folder_reading.h"
#include "host_shared/posix/write_permission.h"
#include "hosts/door/caller_folder.h"

namespace tyx {

namespace {

constexpr unsigned kFolderMode = 0750;
constexpr int kMostTries = 1000;

}  // namespace

std::string ApplicationFolderName(std::time_t written, std::string_view label) {
  std::tm utc{};
  gmtime_r(&written, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H%M%SZ-", &utc);
  // Time 0 gives "1970-01-01T000000Z-", 19 characters, before the safe form of the label.
  return stamp + CallerFolderName(label, "");
}

ApplicationFileSystem::ApplicationFileSystem(int reportsFolder, FolderLabel label, Now now)
    : reportsFolder_(reportsFolder), label_(std::move(label)), now_(std::move(now)) {}

ApplicationFileSystem::~ApplicationFileSystem() {
  staged_.Discard();
  if (lastFolderFd_ >= 0) ::close(lastFolderFd_);
  if (reportsFolder_ >= 0) ::close(reportsFolder_);
}

int ApplicationFileSystem::Inspect(const std::string&, EntryState& state) {
  // Every report is a new one in a new folder.
  state = {};
  state.folderWritable = MayWriteAt(reportsFolder_, ".");
  return 0;
}

int ApplicationFileSystem::CreateReplacement(const std::string& name, FileHandle& handle) {
  if (const int error = staged_.Make(reportsFolder_, "application", kFolderMode)) return error;
  fileName_ = name;
  fileStart_.clear();
  // The staging folder keeps its own descriptor; the copy is numbered 3 or higher, so it cannot
  // land on a closed standard stream.
  const int folder = ::fcntl(staged_.Fd(), F_DUPFD_CLOEXEC, 3);
  const int error = folder < 0 ? errno : replacements_.Create(folder, name, handle);
  if (error) staged_.Discard();
  return error;
}

int ApplicationFileSystem::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  const int error = replacements_.Write(handle, bytes, written);
  // Counts what was written, not what was asked: with 65,000 bytes held and 1,000 written, 536
  // more are kept, and none once 65,536 are held.
  fileStart_.append(bytes.substr(0, std::min(written, kMostLabelled - fileStart_.size())));
  return error;
}

int ApplicationFileSystem::Sync(FileHandle handle) { return replacements_.Sync(handle); }

int ApplicationFileSystem::Replace(FileHandle handle) {
  if (!staged_.Made()) return EBADF;
  // The file must have its final name before the folder does, or the folder could appear without
  // it.
  if (const int error = replacements_.Replace(handle)) return error;
  const std::string base = ApplicationFolderName(now_(), label_ ? label_(fileName_, fileStart_) : std::string());
  for (int n = 1; n <= kMostTries; ++n) {
    const std::string name = n == 1 ? base : base + "~" + std::to_string(n);
    int placed = -1;
    const int error = staged_.PutInPlace(name, placed);
    if (error == EEXIST) continue;
    if (error) {
      staged_.Discard();  // nothing is in place
      return error;
    }
    // The earlier folder is closed only now, so a failed Replace leaves reading where it was.
    if (lastFolderFd_ >= 0) ::close(lastFolderFd_);
    lastFolderFd_ = placed;
    ::fsync(reportsFolder_);
    lastFolder_ = name;
    return 0;
  }
  staged_.Discard();
  return EEXIST;
}

int ApplicationFileSystem::Close(FileHandle handle) {
  const int error = replacements_.Close(handle);
  staged_.Discard();  // a report never put in place
  return error;
}

int ApplicationFileSystem::ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) {
  entries.clear();
  // Before the first file, the session's folder is there and empty.
  if (lastFolderFd_ < 0) return name == "." ? 0 : ENOENT;
  return ListFolderAt(lastFolderFd_, name, LinkRule::NoLinksInside, most, entries);
}

int ApplicationFileSystem::ReadFile(const std::string& name, std::size_t most, std::string& bytes) {
  bytes.clear();
  if (lastFolderFd_ < 0) return ENOENT;
  return ReadFileAt(lastFolderFd_, name, LinkRule::NoLinksInside, most, bytes);
}

}  // namespace tyx
