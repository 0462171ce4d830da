#pragma once
// The file system for a door that runs with no board (a telnet port, SSH):
// every file put in place gets a folder of its own under the reports
// folder, so no caller's report replaces another's. The folder is named by
// the time the file was written (UTC, to the second) and a label the
// program draws from the file (the applicant's handle of a report), made
// safe as caller folders are, so the names sort by time and say whose file
// it is: "2026-12-17T101502Z-Zark". A second folder with the same name in
// the same second gets "~2", then "~3": two callers never share a folder.
// The folder appears only with the whole file in it (StagedFolder); a file
// is never replaced. Reading acts in the folder of the last file this
// session put in place, and there alone: a caller reads nobody else's.
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "host_shared/posix/replacement_files.h"
#include "hosts/door/staged_folder.h"
#include "machine/file_system.h"

namespace tyx {

// "YYYY-MM-DDTHHMMSSZ-" and the label made safe (see CallerFolderName).
std::string ApplicationFolderName(std::time_t written, std::string_view label);

// What a folder is labelled with, from the name of the file put in it and
// its bytes (the first kMostLabelled of them): any bytes, or none.
using FolderLabel = std::function<std::string(const std::string& fileName, std::string_view bytes)>;
inline constexpr std::size_t kMostLabelled = 64 * 1024;

class ApplicationFileSystem : public FileSystem {
 public:
  using Now = std::function<std::time_t()>;

  // `reportsFolder` is an open descriptor of the reports folder, owned from
  // now on; `label` names the folders (none: the time alone); `now` tells
  // the time of the day (UTC seconds).
  ApplicationFileSystem(int reportsFolder, FolderLabel label, Now now = [] { return std::time(nullptr); });
  ~ApplicationFileSystem() override;
  ApplicationFileSystem(const ApplicationFileSystem&) = delete;
  ApplicationFileSystem& operator=(const ApplicationFileSystem&) = delete;

  int Inspect(const std::string& name, EntryState& state) override;
  int CreateReplacement(const std::string& name, FileHandle& handle) override;
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override;
  int Sync(FileHandle handle) override;
  int Replace(FileHandle handle) override;
  int Close(FileHandle handle) override;
  int ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) override;
  int ReadFile(const std::string& name, std::size_t most, std::string& bytes) override;

  // The folder the last report went into, empty before one did.
  const std::string& LastFolder() const { return lastFolder_; }

 private:
  int reportsFolder_;
  FolderLabel label_;
  Now now_;
  StagedFolder staged_;
  std::string fileName_;     // the name of the file being written
  std::string fileStart_;    // its first bytes, for the label
  std::string lastFolder_;
  int lastFolderFd_ = -1;    // open while reading may act in it
  ReplacementFiles replacements_;
};

}  // namespace tyx
