#pragma once
// The file system of a POSIX system, relative to the current directory.
//
// A replacement is an unnamed file (O_TMPFILE) in the folder of the file it
// replaces, linked in under a hidden name ".NAME.XXXXXXXX" only when it is
// complete and renamed over the old file at once; so a crash leaves nothing
// behind. Where the system cannot make unnamed files, the hidden name is
// made at the start instead. Either way the file under that name is locked
// (flock) while its run lives, and every replacement first removes the
// hidden files whose lock is free: those of runs that died.
#include <map>
#include <string>

#include "platform/file_system.h"

namespace tyx {

class PosixFileSystem : public FileSystem {
 public:
  // Named is what a system without unnamed files gets; tests choose it to
  // run that way here.
  enum class Temporaries { Unnamed, Named };

  explicit PosixFileSystem(Temporaries temporaries = Temporaries::Unnamed);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  int Inspect(const std::string& name, EntryState& state) override;
  int CreateReplacement(const std::string& name, FileHandle& handle) override;
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override;
  int Sync(FileHandle handle) override;
  int Replace(FileHandle handle) override;
  int Close(FileHandle handle) override;
  void WriteStandardOutput(std::string_view text) override;
  bool StandardErrorIsStandardOutput() const override;

 private:
  struct Replacement {
    int folder = -1;            // the open folder of the file replaced
    std::string name;           // that file's name in it
    std::string temporaryName;  // the hidden name the new file has, if any yet
  };

  Temporaries temporaries_;
  std::map<FileHandle, Replacement> replacements_;
};

}  // namespace tyx
