/*
 * Keeps each open replacement's name under its handle, because Replace gets only the handle but
 * must report the name.
 */
#include "machine/placed_files.h"

namespace tyx {

int PlacedFiles::CreateReplacement(const std::string& name, FileHandle& handle) {
  const int error = files_->CreateReplacement(name, handle);
  if (error == 0) names_[handle] = name;
  return error;
}

int PlacedFiles::Replace(FileHandle handle) {
  const int error = files_->Replace(handle);
  // On failure the name stays, so a later Replace can still report it.
  if (error == 0) {
    const auto named = names_.find(handle);
    if (named != names_.end()) placed_(named->second);
  }
  return error;
}

int PlacedFiles::Close(FileHandle handle) {
  // Close releases the handle even on error, so the name goes regardless.
  names_.erase(handle);
  return files_->Close(handle);
}

}  // namespace tyx
