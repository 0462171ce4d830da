#pragma once
// The program's file system: the few calls the report writer needs, so
// the core stays free of operating-system calls and tests can make any of
// them fail. Every call returns 0 or an errno value
// (<cerrno>); nothing throws.
//
// A file is replaced in four steps: CreateReplacement, Write (and Sync),
// Replace, Close. Until Replace the new file is nobody's to see, and no
// failure or crash before it changes what stands under the name.
#include <cstddef>
#include <string>
#include <string_view>

namespace tyx {

using FileHandle = int;

// What a replacement of a name in the current directory would replace.
// Where the name is a symbolic link, everything but unusableLink describes
// the file the link points at, and the folder that file is in.
struct EntryState {
  bool exists = false;
  bool isPlainFile = false;  // not a folder, a device or a pipe
  bool writable = false;     // its permission bits let us replace it
  // A symbolic link that points at nothing, or that was made by someone
  // other than the user or the folder's owner; it is never followed.
  bool unusableLink = false;
  // The folder's permission bits let us add and rename files in it.
  bool folderWritable = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Never fails for a missing entry: exists stays false.
  virtual int Inspect(const std::string& name, EntryState& state) = 0;

  // Starts a new file that will replace `name` (for a symbolic link, the
  // file it points at, in that file's folder), open for writing. It takes
  // the old file's permission bits, and its owner and group where the
  // process may set them; a first file gets mode 0644 less the umask. It
  // stays out of sight, or, where the system cannot make an unnamed file,
  // under a hidden name of its own that a later run removes should this
  // process die first. Never opens an existing file or follows a link that
  // someone planted.
  virtual int CreateReplacement(const std::string& name, FileHandle& handle) = 0;

  // Writes all of bytes unless an error stops it; `written` says how many
  // were stored, so fewer than asked without an error means the disk is full.
  virtual int Write(FileHandle handle, std::string_view bytes, std::size_t& written) = 0;

  // Puts the file's contents on the disk.
  virtual int Sync(FileHandle handle) = 0;

  // Puts the new file in place of the old one in a single step that a crash
  // cannot split: afterwards the name holds the new file, before it the old
  // one. A symbolic link stays a link to the new file. On failure nothing
  // has changed and the handle stays open.
  virtual int Replace(FileHandle handle) = 0;

  // Releases the handle, even when it reports an error. A file that Replace
  // has not put in place is dropped and leaves nothing behind.
  virtual int Close(FileHandle handle) = 0;
};

}  // namespace tyx
