#pragma once
// Reading files and listing folders through descriptors, for every POSIX
// file system of the program (machine/file_system.h says what the calls
// promise). The path is walked one part at a time from an open folder, so
// a link is looked at before it is followed, on the way as at the end: a
// link someone planted is never followed. A file is opened without
// waiting (a pipe or a device is refused, not waited for) and read only up
// to the caller's bound.
#include <cstddef>
#include <string>
#include <vector>

#include "machine/file_system.h"

namespace tyx {

// Which symbolic links a walk follows.
enum class LinkRule {
  // Those the user or the owner of the link's folder made (as the kernel's
  // protected-links rule has it for shared folders), and only those.
  OwnLinks,
  // None; and the path may not leave the folder it starts from (no "..",
  // no absolute path): for folders the program made itself.
  NoLinksInside,
};

// `from` is an open folder descriptor, or AT_FDCWD. 0 or an errno value.
int ListFolderAt(int from, const std::string& path, LinkRule links, std::size_t most,
                 std::vector<FolderEntry>& entries);
int ReadFileAt(int from, const std::string& path, LinkRule links, std::size_t most, std::string& bytes);

}  // namespace tyx
