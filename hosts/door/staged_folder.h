#pragma once
// A folder that appears under its name only with a complete report in it.
//
// A report for a folder that does not exist yet is written in a hidden
// folder ".new.NAME.XXXXXXXX" beside it, locked (flock) while its run
// lives, and that folder is renamed to NAME once the report is in place:
// a run killed at any moment leaves no empty or half-filled NAME behind.
// Every new staging first removes the hidden folders whose lock is free,
// those of runs that died, with the files in them.
#include <string>

namespace tyx {

class StagedFolder {
 public:
  StagedFolder() = default;
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Makes a hidden folder for `name` in the open folder `parent` (not
  // owned), mode `mode`: 0 or an errno value.
  int Make(int parent, const std::string& name, unsigned mode);
  bool Made() const { return fd_ >= 0; }
  // The staging folder's descriptor, while it is made.
  int Fd() const { return fd_; }
  // Renames it to `name`, which must not exist (never replacing a folder):
  // 0, EEXIST when `name` is taken, or another errno value. On success the
  // descriptor, now the named folder's, is handed over and the staging
  // is done with.
  int PutInPlace(const std::string& name, int& folder);
  // Removes the staging folder and what is in it.
  void Discard();

 private:
  int parent_ = -1;
  int fd_ = -1;
  std::string hiddenName_;
};

// Whether `entry` is a staging folder's name (tests and the sweep).
bool IsStagingName(const std::string& entry);

}  // namespace tyx
