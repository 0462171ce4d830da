#pragma once
// Each host's file system as the conformance suite tries it: the file
// system, and a way to put things in its folder from outside, as another
// program or another user would.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/file_system.h"

namespace tyx::testing {

class FileSystemRig {
 public:
  virtual ~FileSystemRig() = default;
  virtual FileSystem& files() = 0;
  // Names are from the file system's own folder.
  virtual void PlantFile(const std::string& name, std::string_view bytes) = 0;
  // Only where the kind has folders, links or pipes (FileSystemKind).
  virtual void PlantFolder(const std::string& name) = 0;
  // A symbolic link to `target`, made by another user when `foreign`.
  virtual void PlantLink(const std::string& name, const std::string& target, bool foreign) = 0;
  virtual void PlantPipe(const std::string& name) = 0;
};

struct FileSystemKind {
  std::string name;
  std::function<std::unique_ptr<FileSystemRig>()> make;
  bool folders = false;          // holds folders
  bool links = false;            // may hold symbolic links
  bool followsOwnLinks = false;  // follows those the user made
  bool pipes = false;            // may hold pipes and devices
};

// The POSIX file system (in the working directory), the door's caller's
// folder, the page's storage and the tests' memory.
std::vector<FileSystemKind> FileSystemKinds();

}  // namespace tyx::testing
