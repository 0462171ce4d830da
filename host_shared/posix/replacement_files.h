#pragma once
// New files that replace a file in an open folder, in one step a crash
// cannot split.
//
// A replacement is an unnamed file (O_TMPFILE) in the folder of the file it
// replaces, linked in under a hidden name ".NAME.XXXXXXXX" only when it is
// complete and renamed over the old file at once; so a crash leaves nothing
// behind. Where the system cannot make unnamed files, the hidden name is
// made at the start instead. Either way the file under that name is locked
// (flock) while its run lives, and every replacement first removes the
// hidden files whose lock is free: those of runs that died. The new file
// takes the old one's permission bits, and its owner and group where the
// process may set them.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "machine/file_system.h"

namespace tyx {

class ReplacementFiles {
 public:
  // Named is what a system without unnamed files gets; tests choose it to
  // run that way here.
  enum class Temporaries { Unnamed, Named };

  explicit ReplacementFiles(Temporaries temporaries = Temporaries::Unnamed) : temporaries_(temporaries) {}
  ~ReplacementFiles();
  ReplacementFiles(const ReplacementFiles&) = delete;
  ReplacementFiles& operator=(const ReplacementFiles&) = delete;

  // Starts the file that will replace `name` in `folder`, an open folder
  // descriptor that is the replacement's from now on (closed with it, or
  // at once on failure). 0 or an errno value, as all calls here.
  int Create(int folder, const std::string& name, FileHandle& handle);
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written);
  int Sync(FileHandle handle);
  // Puts the file in place of the old one; on failure nothing has changed.
  int Replace(FileHandle handle);
  // Releases the handle; a file not put in place leaves nothing behind.
  int Close(FileHandle handle);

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
