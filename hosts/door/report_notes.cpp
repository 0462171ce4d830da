/*
 * Remembers the name behind each open replacement handle, so that a successful Replace can turn it
 * into a path for the log.
 */
#include "hosts/door/report_notes.h"

namespace tyx {

ReportNotes::ReportNotes(std::unique_ptr<FileSystem> files, Place place)
    : files_(std::move(files)), place_(std::move(place)) {}

int ReportNotes::CreateReplacement(const std::string& name, FileHandle& handle) {
  const int error = files_->CreateReplacement(name, handle);
  if (error == 0) names_[handle] = name;
  return error;
}

int ReportNotes::Replace(FileHandle handle) {
  const int error = files_->Replace(handle);
  if (error == 0) {
    const auto named = names_.find(handle);
    // Written through the shared string, so a pointer handed out earlier by LastReport sees the
    // new path.
    if (named != names_.end()) *last_ = place_(named->second);
  }
  return error;
}

int ReportNotes::Close(FileHandle handle) {
  names_.erase(handle);
  return files_->Close(handle);
}

}  // namespace tyx
