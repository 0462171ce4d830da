/*
 * Gives each report its own folder, filled out of sight and named last. Creating a replacement
 * makes a staging folder and opens the file in it; writes pass through to the file while the
 * report's start is kept in memory; replacing settles the file, reads the handle from the kept
 * start and gives the folder its final name. Closing discards a staging folder that was never
 * placed, so it comes last.
 */
#include "hosts/door/application_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host_shared/posix/write_permission.h"
#include "hosts/door/caller_folder.h"

namespace tyx {

namespace {

constexpr unsigned kFolderMode = 0750;
constexpr int kHandleLine = 4;  // the report's line "handle             : ..."
constexpr std::string_view kLabelEnd = ": ";
constexpr std::size_t kLinesKept = 4;
constexpr std::size_t kMostKept = 1024;  // the first four lines are far shorter
constexpr int kMostTries = 1000;

}  // namespace

std::string ApplicationFolderName(std::time_t written, std::string_view handle) {
  std::tm utc{};
  gmtime_r(&written, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H%M%SZ-", &utc);
  // The handle goes in with no real name behind it, so a blank one gives the unnamed caller's
  // folder name after the stamp.
  return stamp + CallerFolderName(handle, "");
}

std::string HandleInReport(std::string_view reportStart) {
  std::string_view rest = reportStart;
  for (int line = 1; line < kHandleLine; ++line) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return {};
    rest.remove_prefix(end + 2);
  }
  // A fourth line without its line end may be cut short, so it counts as missing.
  const std::size_t end = rest.find("\r\n");
  if (end == std::string_view::npos) return {};
  const std::string_view line = rest.substr(0, end);
  const std::size_t label = line.find(kLabelEnd);
  return label == std::string_view::npos ? std::string() : std::string(line.substr(label + kLabelEnd.size()));
}

ApplicationFileSystem::ApplicationFileSystem(int reportsFolder, Now now)
    : reportsFolder_(reportsFolder), now_(std::move(now)) {}

ApplicationFileSystem::~ApplicationFileSystem() {
  staged_.Discard();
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
  reportStart_.clear();
  // A second descriptor of the staging folder, numbered 3 or higher to stay clear of the standard
  // streams; staged_ keeps its own.
  const int folder = ::fcntl(staged_.Fd(), F_DUPFD_CLOEXEC, 3);
  const int error = folder < 0 ? errno : replacements_.Create(folder, name, handle);
  if (error) staged_.Discard();
  return error;
}

int ApplicationFileSystem::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  const int error = replacements_.Write(handle, bytes, written);
  std::size_t lines = 0;
  for (std::size_t at = reportStart_.find("\r\n"); at != std::string::npos; at = reportStart_.find("\r\n", at + 2)) {
    ++lines;
  }
  if (lines < kLinesKept && reportStart_.size() < kMostKept) {
    reportStart_.append(bytes.substr(0, std::min(written, kMostKept - reportStart_.size())));
  }
  return error;
}

int ApplicationFileSystem::Sync(FileHandle handle) { return replacements_.Sync(handle); }

int ApplicationFileSystem::Replace(FileHandle handle) {
  if (!staged_.Made()) return EBADF;
  // The file is settled inside the staging folder first, so the folder never takes its final name
  // without it.
  if (const int error = replacements_.Replace(handle)) return error;
  const std::string base = ApplicationFolderName(now_(), HandleInReport(reportStart_));
  for (int n = 1; n <= kMostTries; ++n) {
    const std::string name = n == 1 ? base : base + "~" + std::to_string(n);
    int placed = -1;
    const int error = staged_.PutInPlace(name, placed);
    if (error == EEXIST) continue;
    if (error) {
      staged_.Discard();  // nothing is in place
      return error;
    }
    ::close(placed);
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

}  // namespace tyx
