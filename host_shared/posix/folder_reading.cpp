/*
 * Lists a folder or reads a whole file, and both take the same path: Walk opens the folder holding
 * the path's last part, LookAt examines that part without opening it, and OpenLooked opens it
 * through the same folder descriptor. ListFolderAt then passes the descriptor to ListOpenFolder,
 * while ReadFileAt checks the opened file again and reads it in chunks. Errors travel back as
 * errno values. The caller's result is cleared first and is empty after a failure.
 */
#include "host_shared/posix/folder_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tyx {

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;

// A descriptor that closes when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // The old descriptor is closed first, so `fd` must not be the one already held.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Empty and "." parts are dropped but ".." is kept: "/a//./b/" gives "a" and "b", so a leading or
// trailing slash leaves no trace here.
std::vector<std::string> PartsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

bool MayFollow(int folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat owner {};
  // A folder whose owner cannot be read counts as a refusal.
  return ::fstat(folder, &owner) == 0 && link.st_uid == owner.st_uid;
}

// What `part` in `folder` is: `info` describes it, or what the link it is
// points at when that link is followed. A link that is not followed, or
// points at nothing, sets `unusable` instead.
struct Look {
  struct stat info {};
  bool follow = false;
  bool unusable = false;
};

// A refused link still returns 0, so callers must check `unusable` before they use `info`.
int LookAt(int folder, const std::string& part, LinkRule links, Look& look) {
  look = {};
  if (::fstatat(folder, part.c_str(), &look.info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISLNK(look.info.st_mode)) return 0;
  if (links == LinkRule::NoLinksInside || !MayFollow(folder, look.info)) {
    look.unusable = true;
    return 0;
  }
  // This overwrites the link's own data with its target's; a dangling link (ENOENT) or a circle of
  // links (ELOOP) is unusable, not an error.
  if (::fstatat(folder, part.c_str(), &look.info, 0) != 0) {
    if (errno != ENOENT && errno != ELOOP) return errno;
    look.unusable = true;
    return 0;
  }
  look.follow = true;
  return 0;
}

// Opens what LookAt looked at; a link put there since is refused.
int OpenLooked(int folder, const std::string& part, const Look& look, int flags, Descriptor& opened) {
  // O_NOFOLLOW is left out only for a link LookAt approved, since the kernel must then resolve it.
  const int fd = ::openat(folder, part.c_str(), flags | O_CLOEXEC | (look.follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno == ELOOP ? EACCES : errno;
  opened.Reset(fd);
  return 0;
}

// Walks to the folder that holds the path's last part: `folder` is that
// folder, `last` the part ("." when the path names the start itself).
int Walk(int from, const std::string& path, LinkRule links, Descriptor& folder, std::string& last) {
  if (path.empty()) return ENOENT;
  const bool absolute = path.front() == '/';
  const std::vector<std::string> parts = PartsOf(path);
  // Any ".." is refused, even in "a/../b", which would end up inside.
  if (links == LinkRule::NoLinksInside &&
      (absolute || std::find(parts.begin(), parts.end(), "..") != parts.end())) {
    return EACCES;
  }
  // The walk closes each folder as it moves on, so it starts from a duplicate and `from` stays
  // open; the 3 keeps that duplicate off the standard streams' numbers.
  const int start = absolute            ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                    : from == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                       : ::fcntl(from, F_DUPFD_CLOEXEC, 3);
  if (start < 0) return errno;
  folder.Reset(start);
  // "a/b/c" opens "a", then "b", and leaves "c" to the caller. Writing i + 1 on the left keeps an
  // empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    Look look;
    if (const int error = LookAt(folder.Get(), parts[i], links, look)) return error;
    if (look.unusable) return EACCES;
    if (!S_ISDIR(look.info.st_mode)) return ENOTDIR;
    Descriptor next;
    if (const int error = OpenLooked(folder.Get(), parts[i], look, O_PATH | O_DIRECTORY, next)) return error;
    folder.Reset(next.Release());
  }
  last = parts.empty() ? "." : parts.back();
  return 0;
}

EntryKind KindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return EntryKind::PlainFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

// Why a file of this kind is not read, or 0.
int RefusalToRead(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return 0;
  return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

// Owns `fd` from the call on: closedir closes it, or the explicit close when fdopendir fails.
int ListOpenFolder(int fd, LinkRule links, std::size_t most, std::vector<FolderEntry>& entries) {
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (!entry) {
      error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Exactly `most` entries are fine; the next one fails the whole listing instead of cutting it
    // short.
    if (entries.size() == most) {
      error = EOVERFLOW;
      break;
    }
    Look look;
    if (const int looked = LookAt(::dirfd(folder), name, links, look)) {
      if (looked == ENOENT) continue;  // gone since the folder was read
      error = looked;
      break;
    }
    FolderEntry listed{name, look.unusable ? EntryKind::UnusableLink : KindOf(look.info), 0};
    if (listed.kind == EntryKind::PlainFile) listed.size = static_cast<std::uint64_t>(look.info.st_size);
    entries.push_back(std::move(listed));
  }
  ::closedir(folder);
  if (error) {
    entries.clear();
    return error;
  }
  // readdir promises no order, so sorting by name makes the result repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return 0;
}

}  // namespace

int ListFolderAt(int from, const std::string& path, LinkRule links, std::size_t most,
                 std::vector<FolderEntry>& entries) {
  entries.clear();
  Descriptor folder;
  std::string last;
  if (const int error = Walk(from, path, links, folder, last)) return error;
  Look look;
  if (const int error = LookAt(folder.Get(), last, links, look)) return error;
  if (look.unusable) return EACCES;
  if (!S_ISDIR(look.info.st_mode)) return ENOTDIR;
  Descriptor listed;
  if (const int error = OpenLooked(folder.Get(), last, look, O_RDONLY | O_DIRECTORY, listed)) return error;
  return ListOpenFolder(listed.Release(), links, most, entries);
}

int ReadFileAt(int from, const std::string& path, LinkRule links, std::size_t most, std::string& bytes) {
  bytes.clear();
  Descriptor folder;
  std::string last;
  if (const int error = Walk(from, path, links, folder, last)) return error;
  Look look;
  if (const int error = LookAt(folder.Get(), last, links, look)) return error;
  if (look.unusable) return EACCES;
  // A pipe or a device is never opened: opening one may wait or act.
  if (const int refused = RefusalToRead(look.info)) return refused;
  Descriptor file;
  if (const int error = OpenLooked(folder.Get(), last, look, O_RDONLY | O_NONBLOCK | O_NOCTTY, file)) return error;
  // The name may have been given to something else since LookAt, so the kind is checked again on
  // the open file; O_NONBLOCK keeps a pipe swapped in from blocking the open.
  struct stat opened {};
  if (::fstat(file.Get(), &opened) != 0) return errno;
  if (const int refused = RefusalToRead(opened)) return refused;
  if (static_cast<std::uint64_t>(opened.st_size) > most) return EFBIG;

  std::string read;
  char chunk[kReadChunk];
  // read.size() never exceeds `most`, so the subtraction below cannot wrap. With `most` 20000 and
  // 16384 bytes held, 3616 more fit and a chunk of 4000 gives EFBIG.
  for (;;) {
    const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    // A file that grew past the bound while it was read.
    if (static_cast<std::size_t>(got) > most - read.size()) return EFBIG;
    read.append(chunk, static_cast<std::size_t>(got));
  }
  bytes = std::move(read);
  return 0;
}

}  // namespace tyx
