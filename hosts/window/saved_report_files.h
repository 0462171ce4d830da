#pragma once
// The window's file system: the process's own, and a word to the window
// each time a file is put in place (the report), so its title can say where
// it went. Started from a desktop entry, nothing else tells the applicant
// which folder apply.nfo is in.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/file_system.h"

namespace tyx::window {

class SavedReportFiles : public FileSystem {
 public:
  // `saved` is called with the name of each file put in place.
  SavedReportFiles(std::unique_ptr<FileSystem> files, std::function<void(const std::string&)> saved)
      : files_(std::move(files)), saved_(std::move(saved)) {}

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
  std::function<void(const std::string&)> saved_;
  std::map<FileHandle, std::string> names_;  // of the replacements open
};

// The title that says where the report went: "TyX Apply (apply.nfo saved in
// FOLDER)", the folder's unprintable bytes escaped.
std::string SavedReportTitle(const std::string& title, const std::string& name, const std::string& folder);

}  // namespace tyx::window
