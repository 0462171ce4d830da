#pragma once
// A file system that passes every call on to another and tells of each file
// it put in place, once the replacement has taken the old file's place (a
// write that failed on the way tells of nothing). Hosts use it to say where
// a report went: the window in its title, the door in the sysop's log.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/file_system.h"

namespace tyx {

class PlacedFiles : public FileSystem {
 public:
  // `placed` is called with the name of each file put in place.
  PlacedFiles(std::unique_ptr<FileSystem> files, std::function<void(const std::string& name)> placed)
      : files_(std::move(files)), placed_(std::move(placed)) {}

  int Inspect(const std::string& name, EntryState& state) override { return files_->Inspect(name, state); }
  int CreateReplacement(const std::string& name, FileHandle& handle) override;
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override {
    return files_->Write(handle, bytes, written);
  }
  int Sync(FileHandle handle) override { return files_->Sync(handle); }
  int Replace(FileHandle handle) override;
  int Close(FileHandle handle) override;
  int ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) override {
    return files_->ListFolder(name, most, entries);
  }
  int ReadFile(const std::string& name, std::size_t most, std::string& bytes) override {
    return files_->ReadFile(name, most, bytes);
  }

 private:
  std::unique_ptr<FileSystem> files_;
  std::function<void(const std::string&)> placed_;
  std::map<FileHandle, std::string> names_;  // of the replacements open
};

}  // namespace tyx
