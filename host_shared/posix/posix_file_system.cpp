#include "host_shared/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include "host_shared/posix/folder_reading.h"
#include "host_shared/posix/write_permission.h"


namespace tyx {

namespace {

// Where a replacement goes: the folder and the name in it.
struct Target {
  std::string folder;
  std::string name;
};

Target SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Finds the file a replacement of `name` replaces: `name` itself, or what
// the symbolic link `name` points at. A link is followed only when the user
// or the folder's owner made it (as the kernel's protected links rule has
// it for shared folders), so nobody can plant a link that makes us write
// another file; a link to nothing, or one not followed, sets unusableLink.
int FindTarget(const std::string& name, Target& target, bool& unusableLink) {
  unusableLink = false;
  target = SplitPath(name);
  struct stat entry {};
  if (::lstat(name.c_str(), &entry) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISLNK(entry.st_mode)) return 0;

  struct stat folder {};
  if (::stat(target.folder.c_str(), &folder) != 0) return errno;
  if (entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid) {
    unusableLink = true;
    return 0;
  }
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr), &std::free);
  if (!resolved) {
    if (errno != ENOENT) return errno;
    unusableLink = true;
    return 0;
  }
  target = SplitPath(resolved.get());
  return 0;
}

}  // namespace

PosixFileSystem::PosixFileSystem(Temporaries temporaries) : replacements_(temporaries) {}

int PosixFileSystem::Inspect(const std::string& name, EntryState& state) {
  state = {};
  Target target;
  if (const int error = FindTarget(name, target, state.unusableLink)) return error;
  if (state.unusableLink) return 0;

  struct stat folder {};
  if (::stat(target.folder.c_str(), &folder) != 0) return errno;
  state.folderWritable = MayWriteAt(AT_FDCWD, target.folder.c_str());

  const std::string path = target.folder + "/" + target.name;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  state.exists = true;
  state.isPlainFile = S_ISREG(info.st_mode);
  state.writable = MayWriteAt(AT_FDCWD, path.c_str());
  return 0;
}

int PosixFileSystem::CreateReplacement(const std::string& name, FileHandle& handle) {
  Target target;
  bool unusableLink = false;
  if (const int error = FindTarget(name, target, unusableLink)) return error;
  if (unusableLink) return EACCES;
  const int folder = ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  return replacements_.Create(folder, target.name, handle);
}

int PosixFileSystem::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  return replacements_.Write(handle, bytes, written);
}

int PosixFileSystem::Sync(FileHandle handle) { return replacements_.Sync(handle); }

int PosixFileSystem::Replace(FileHandle handle) { return replacements_.Replace(handle); }

int PosixFileSystem::Close(FileHandle handle) { return replacements_.Close(handle); }

int PosixFileSystem::ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) {
  return ListFolderAt(AT_FDCWD, name, LinkRule::OwnLinks, most, entries);
}

int PosixFileSystem::ReadFile(const std::string& name, std::size_t most, std::string& bytes) {
  return ReadFileAt(AT_FDCWD, name, LinkRule::OwnLinks, most, bytes);
}

}  // namespace tyx
