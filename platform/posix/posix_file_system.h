#pragma once
// The file system of a POSIX system, relative to the current directory.
#include "platform/file_system.h"

namespace tyx {

class PosixFileSystem : public FileSystem {
 public:
  int Inspect(const std::string& name, EntryState& state) override;
  int CreateTemporary(const std::string& name, std::string& temporaryName, FileHandle& handle) override;
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override;
  int Sync(FileHandle handle) override;
  int Close(FileHandle handle) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& name) override;
  void WriteStandardOutput(std::string_view text) override;
  bool StandardErrorIsStandardOutput() const override;
};

}  // namespace tyx
