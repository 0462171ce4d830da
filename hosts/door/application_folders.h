#pragma once
// The report's file system for a door that runs with no board (a telnet
// port, SSH): every finished application gets a folder of its own under the
// reports folder, so no caller's report replaces another's. The folder is
// named by the time the report was written (UTC, to the second) and the
// applicant's handle made safe as caller folders are, so the names sort by
// time and say whose report it is: "2026-12-17T101502Z-Zark". A second
// report with the same name in the same second gets "~2", then "~3": two
// callers never share a folder. The folder appears only with the whole
// report in it (StagedFolder); a report is never replaced.
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "host_shared/posix/replacement_files.h"
#include "hosts/door/staged_folder.h"
#include "machine/file_system.h"

namespace tyx {

// "YYYY-MM-DDTHHMMSSZ-" and the handle made safe (see CallerFolderName).
std::string ApplicationFolderName(std::time_t written, std::string_view handle);

// The applicant's handle in the start of a report (its line 4, after the
// label), or empty when the bytes hold no such line.
std::string HandleInReport(std::string_view reportStart);

class ApplicationFileSystem : public FileSystem {
 public:
  using Now = std::function<std::time_t()>;

  // `reportsFolder` is an open descriptor of the reports folder, owned from
  // now on; `now` tells the time of the day (UTC seconds).
  explicit ApplicationFileSystem(int reportsFolder, Now now = [] { return std::time(nullptr); });
  ~ApplicationFileSystem() override;
  ApplicationFileSystem(const ApplicationFileSystem&) = delete;
  ApplicationFileSystem& operator=(const ApplicationFileSystem&) = delete;

  int Inspect(const std::string& name, EntryState& state) override;
  int CreateReplacement(const std::string& name, FileHandle& handle) override;
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override;
  int Sync(FileHandle handle) override;
  int Replace(FileHandle handle) override;
  int Close(FileHandle handle) override;

  // The folder the last report went into, empty before one did.
  const std::string& LastFolder() const { return lastFolder_; }

 private:
  int reportsFolder_;
  Now now_;
  StagedFolder staged_;
  std::string reportStart_;  // the first lines written, for the handle
  std::string lastFolder_;
  ReplacementFiles replacements_;
};

}  // namespace tyx
