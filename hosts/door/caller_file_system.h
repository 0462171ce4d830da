#pragma once
// The report's file system for one caller: the calls the report writer makes
// for "apply.nfo" act in the caller's own folder under the reports folder,
// through descriptors (openat, renameat), so no relative path given on the
// command line changes its meaning, and neither a link planted in place of
// the folder nor one in it is followed. A caller's first report is written
// in a hidden staging folder that takes the caller's folder name only once
// the report is in it (see StagedFolder), so a run killed while writing
// leaves no empty folder. A folder that exists is locked from the new
// report's creation until it is put in place or dropped, so two nodes never
// write the same caller's report at once. Reading acts in the caller's
// folder alone: no path out of it, no link in it followed; before the
// first report it is there and empty.
#include <string>

#include "host_shared/posix/replacement_files.h"
#include "hosts/door/staged_folder.h"
#include "machine/file_system.h"

namespace tyx {

class CallerFileSystem : public FileSystem {
 public:
  // `reportsFolder` is an open descriptor of the reports folder, owned from
  // now on; `folderName` is one safe file name (see CallerFolderName).
  CallerFileSystem(int reportsFolder, std::string folderName);
  ~CallerFileSystem() override;
  CallerFileSystem(const CallerFileSystem&) = delete;
  CallerFileSystem& operator=(const CallerFileSystem&) = delete;

  int Inspect(const std::string& name, EntryState& state) override;
  int CreateReplacement(const std::string& name, FileHandle& handle) override;
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override;
  int Sync(FileHandle handle) override;
  int Replace(FileHandle handle) override;
  int Close(FileHandle handle) override;
  int ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) override;
  int ReadFile(const std::string& name, std::size_t most, std::string& bytes) override;

  const std::string& FolderName() const { return folderName_; }

 private:
  // Opens the caller's folder when it exists: 0, ENOENT or another errno.
  int OpenFolder();
  int Lock();
  void Unlock();
  // Puts the staged report in place: the staging folder becomes the
  // caller's, or, when another run made that meanwhile, the report moves
  // into it.
  int LandStaged(const std::string& name);

  int reportsFolder_;
  std::string folderName_;
  int folder_ = -1;
  bool locked_ = false;
  StagedFolder staged_;
  std::string stagedName_;  // the file's name in the staging folder
  ReplacementFiles replacements_;
};

}  // namespace tyx
