#pragma once
// A program's file system: the few calls a program needs to replace a file
// and to read files, so the core stays free of operating-system calls and
// tests can make any of them fail. Every call returns 0 or an errno value
// (<cerrno>); nothing throws.
//
// A file is replaced in four steps: CreateReplacement, Write (and Sync),
// Replace, Close. Until Replace the new file is nobody's to see, and no
// failure or crash before it changes what stands under the name.
//
// Names are paths from the file system's own folder ("." is that folder),
// each part separated by '/'. A name a call hands back is the entry's
// bytes exactly as they are, whatever they hold: whoever shows one quotes
// it (machine/escaped_text.h). Reading has the same rules as writing: a
// symbolic link someone planted is never followed, and what comes back is
// bounded by the caller.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// What an entry in a folder is. For a symbolic link that is followed, what
// it points at.
enum class EntryKind {
  PlainFile,
  Folder,
  Other,         // a device, a pipe, a socket
  UnusableLink,  // a link that is never followed, as EntryState::unusableLink says
};

struct FolderEntry {
  std::string name;  // its name in the folder, never "." or ".."
  EntryKind kind = EntryKind::Other;
  std::uint64_t size = 0;  // a plain file's size in bytes, else 0
  bool operator==(const FolderEntry&) const = default;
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

  // The entries of the folder `name`, sorted by their bytes. More than
  // `most` gives EOVERFLOW, a name that is no folder ENOTDIR, and a link
  // that is never followed on the way EACCES; `entries` is then empty.
  virtual int ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) = 0;

  // The whole of the plain file `name`. A file longer than `most` bytes
  // gives EFBIG, a folder EISDIR, anything else that is no plain file (a
  // device, a pipe: never waited for) EINVAL, and a link that is never
  // followed EACCES; `bytes` is then empty.
  virtual int ReadFile(const std::string& name, std::size_t most, std::string& bytes) = 0;
};

}  // namespace tyx
