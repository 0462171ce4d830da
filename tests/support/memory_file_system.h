#pragma once
// A file system in memory whose every call can be made to fail with any
// errno value, for the report writer's tests. Entries are named by their
// path ("folder/file"); a folder is an entry of its own.
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "machine/file_system.h"

namespace tyx::testing {

class MemoryFileSystem : public FileSystem {
 public:
  enum class Call { Inspect, CreateReplacement, Write, Sync, Replace, Close, ListFolder, ReadFile };

  struct Entry {
    std::string bytes;
    bool isDirectory = false;
    bool writable = true;
    bool unusableLink = false;  // a link to nothing, or someone else's
  };

  // For Call::Write: the write stores half of the bytes and reports no error.
  static constexpr int kShortWrite = 0;

  // The nth call (from 1) of that kind fails with error, changing nothing
  // (but a failed Close, as below).
  void Fail(Call call, int error, int nth = 1) { faults_.push_back({call, nth, error}); }

  int Inspect(const std::string& name, EntryState& state) override {
    state = {};
    if (const int error = Fault(Call::Inspect)) return error;
    state.folderWritable = folderWritable;
    const auto found = entries.find(name);
    if (found == entries.end()) return 0;
    const Entry& entry = found->second;
    if (entry.unusableLink) {
      state.unusableLink = true;
      return 0;
    }
    state.exists = true;
    state.isPlainFile = !entry.isDirectory;
    state.writable = entry.writable;
    return 0;
  }

  // The new file lives beside the entries, out of sight, until Replace.
  int CreateReplacement(const std::string& name, FileHandle& handle) override {
    if (const int error = Fault(Call::CreateReplacement)) return error;
    handle = 100 + ++created_;
    open_[handle] = {name, {}};
    return 0;
  }

  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override {
    written = 0;
    const int error = Fault(Call::Write);
    if (error && error != kShortWrite) return error;
    const auto file = open_.find(handle);
    if (file == open_.end()) return EBADF;
    written = faulted_ ? bytes.size() / 2 : bytes.size();
    file->second.bytes.append(bytes.substr(0, written));
    writes.push_back(std::string(bytes));
    return 0;
  }

  int Sync(FileHandle handle) override {
    if (const int error = Fault(Call::Sync)) return error;
    return open_.count(handle) ? 0 : EBADF;
  }

  int Replace(FileHandle handle) override {
    if (const int error = Fault(Call::Replace)) return error;
    const auto file = open_.find(handle);
    if (file == open_.end()) return EBADF;
    Entry& entry = entries[file->second.name];
    if (entry.isDirectory) return EISDIR;
    entry = {file->second.bytes};
    return 0;
  }

  // Like a POSIX close, a failed close still releases the handle.
  int Close(FileHandle handle) override {
    const int error = Fault(Call::Close);
    const bool wasOpen = open_.erase(handle) != 0;
    if (error) return error;
    return wasOpen ? 0 : EBADF;
  }

  int ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& listed) override {
    listed.clear();
    if (const int error = Fault(Call::ListFolder)) return error;
    std::string prefix;
    if (name != ".") {
      if (const int error = Reach(name, true)) return error;
      prefix = name + "/";
    }
    for (const auto& [path, entry] : entries) {
      if (path.compare(0, prefix.size(), prefix) != 0 || path.find('/', prefix.size()) != std::string::npos) continue;
      if (listed.size() == most) {
        listed.clear();
        return EOVERFLOW;
      }
      const EntryKind kind = entry.unusableLink ? EntryKind::UnusableLink
                             : entry.isDirectory ? EntryKind::Folder
                                                 : EntryKind::PlainFile;
      listed.push_back({path.substr(prefix.size()), kind, kind == EntryKind::PlainFile ? entry.bytes.size() : 0});
    }
    return 0;
  }

  int ReadFile(const std::string& name, std::size_t most, std::string& bytes) override {
    bytes.clear();
    if (const int error = Fault(Call::ReadFile)) return error;
    if (name == ".") return EISDIR;
    if (const int error = Reach(name, false)) return error;
    const std::string& stored = entries.at(name).bytes;
    if (stored.size() > most) return EFBIG;
    bytes = stored;
    return 0;
  }

  std::map<std::string, Entry> entries;
  bool folderWritable = true;
  std::vector<std::string> writes;  // every block written, in order
  std::size_t OpenHandles() const { return open_.size(); }

 private:
  struct Planned {
    Call call;
    int nth;
    int error;
  };
  struct OpenFile {
    std::string name;
    std::string bytes;
  };

  // Whether `path` can be reached and is a folder (or a file): every folder
  // on the way must be there, and no link that is never followed.
  int Reach(const std::string& path, bool folder) const {
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      const auto on = entries.find(path.substr(0, slash));
      if (on == entries.end()) return ENOENT;
      if (on->second.unusableLink) return EACCES;
      if (!on->second.isDirectory) return ENOTDIR;
    }
    const auto found = entries.find(path);
    if (found == entries.end()) return ENOENT;
    if (found->second.unusableLink) return EACCES;
    if (found->second.isDirectory != folder) return folder ? ENOTDIR : EISDIR;
    return 0;
  }

  // The planned error of this call; sets faulted_ when one is due.
  int Fault(Call call) {
    const int count = ++counts_[call];
    faulted_ = false;
    for (const Planned& planned : faults_) {
      if (planned.call == call && planned.nth == count) {
        faulted_ = true;
        return planned.error;
      }
    }
    return 0;
  }

  std::vector<Planned> faults_;
  std::map<Call, int> counts_;
  std::map<FileHandle, OpenFile> open_;
  int created_ = 0;
  bool faulted_ = false;
};

}  // namespace tyx::testing
