#pragma once
// The door's file system as the program sees it, noting where each report
// it puts in place lands, so the sysop's log can say where a finished
// application went. The calls go through unchanged.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/file_system.h"

namespace tyx {

class ReportNotes : public FileSystem {
 public:
  // Where a file of `name` just put in place stands, as a path for the sysop.
  using Place = std::function<std::string(const std::string& name)>;

  ReportNotes(std::unique_ptr<FileSystem> files, Place place);

  // The last report put in place this session, empty before one was.
  std::shared_ptr<const std::string> LastReport() const { return last_; }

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
  Place place_;
  std::map<FileHandle, std::string> names_;
  std::shared_ptr<std::string> last_ = std::make_shared<std::string>();
};

}  // namespace tyx
