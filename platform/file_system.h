#pragma once
// The program's file system and process output: the few calls the report
// writer needs, so the core stays free of operating-system calls and tests
// can make any of them fail. Every call returns 0 or an errno value
// (<cerrno>); nothing throws.
#include <cstddef>
#include <string>
#include <string_view>

namespace tyx {

using FileHandle = int;

// What stands under a name in the current directory.
struct EntryState {
  bool exists = false;
  bool isDirectory = false;
  bool writable = false;  // its permission bits let us replace it
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // A missing entry is not an error: exists stays false.
  virtual int Inspect(const std::string& name, EntryState& state) = 0;
  // Creates a new file with a unique name beside `name` (same directory),
  // exclusively (never opening an existing file or following a link), for
  // writing, mode 0644 less the umask. Stores its name and handle.
  virtual int CreateTemporary(const std::string& name, std::string& temporaryName, FileHandle& handle) = 0;
  // Writes all of bytes unless an error stops it; `written` says how many
  // were stored, so fewer than asked without an error means the disk is full.
  virtual int Write(FileHandle handle, std::string_view bytes, std::size_t& written) = 0;
  // Puts the file's contents on the disk.
  virtual int Sync(FileHandle handle) = 0;
  virtual int Close(FileHandle handle) = 0;
  // Replaces `to` with `from` in one step.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& name) = 0;

  // The process's standard output, for the program's last line when the
  // console is not on it.
  virtual void WriteStandardOutput(std::string_view text) = 0;
  // Standard error is the same terminal, file or pipe as standard output,
  // so a line written to one already shows on the other.
  virtual bool StandardErrorIsStandardOutput() const { return false; }
};

}  // namespace tyx
