/*
 * Remembers each replacement's name from its creation until Close, because Replace gets only the
 * handle and must pass the name to `saved_`.
 */
#include "hosts/window/saved_report_files.h"

#include "machine/escaped_text.h"

namespace tyx::window {

int SavedReportFiles::CreateReplacement(const std::string& name, FileHandle& handle) {
  const int error = files_->CreateReplacement(name, handle);
  if (error == 0) names_[handle] = name;
  return error;
}

int SavedReportFiles::Replace(FileHandle handle) {
  const int error = files_->Replace(handle);
  if (error == 0) {
    const auto named = names_.find(handle);
    if (named != names_.end()) saved_(named->second);
  }
  return error;
}

int SavedReportFiles::Close(FileHandle handle) {
  // The name goes even if the close fails, so a later file with the same handle value is not
  // reported under it.
  names_.erase(handle);
  return files_->Close(handle);
}

std::string SavedReportTitle(const std::string& title, const std::string& name, const std::string& folder) {
  return title + " (" + EscapedText(name) + " saved in " + EscapedText(folder) + ")";
}

}  // namespace tyx::window
