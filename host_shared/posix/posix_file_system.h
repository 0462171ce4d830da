#pragma once
// The file system of a POSIX system, relative to the current directory.
//
// A symbolic link is followed to the file it points at, when the user or
// the folder's owner made it; the file is replaced in its own folder (see
// replacement_files.h). Reading follows the same links, and only those, on
// the way as at the end (see folder_reading.h).
#include <string>

#include "host_shared/posix/replacement_files.h"
#include "machine/file_system.h"

namespace tyx {

class PosixFileSystem : public FileSystem {
 public:
  using Temporaries = ReplacementFiles::Temporaries;

  explicit PosixFileSystem(Temporaries temporaries = Temporaries::Unnamed);

  int Inspect(const std::string& name, EntryState& state) override;
  int CreateReplacement(const std::string& name, FileHandle& handle) override;
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override;
  int Sync(FileHandle handle) override;
  int Replace(FileHandle handle) override;
  int Close(FileHandle handle) override;
  int ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) override;
  int ReadFile(const std::string& name, std::size_t most, std::string& bytes) override;

 private:
  ReplacementFiles replacements_;
};

}  // namespace tyx
