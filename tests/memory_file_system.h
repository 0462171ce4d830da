#pragma once
// A file system in memory whose every call can be made to fail with any
// errno value, for the report writer's tests.
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tyx::testing {

class MemoryFileSystem : public FileSystem {
 public:
  enum class Call { Inspect, CreateTemporary, Write, Sync, Close, Rename, Remove };

  struct Entry {
    std::string bytes;
    bool isDirectory = false;
    bool writable = true;
  };

  // For Call::Write: the write stores half of the bytes and reports no error.
  static constexpr int kShortWrite = 0;

  // The nth call (from 1) of that kind fails with error, changing nothing
  // (but a failed Close, as below).
  void Fail(Call call, int error, int nth = 1) { faults_.push_back({call, nth, error}); }

  int Inspect(const std::string& name, EntryState& state) override {
    state = {};
    if (const int error = Fault(Call::Inspect)) return error;
    const auto found = entries.find(name);
    if (found == entries.end()) return 0;
    state = {true, found->second.isDirectory, found->second.writable};
    return 0;
  }

  int CreateTemporary(const std::string& name, std::string& temporaryName, FileHandle& handle) override {
    if (const int error = Fault(Call::CreateTemporary)) return error;
    temporaryName = "." + name + ".tmp" + std::to_string(++created_);
    entries[temporaryName] = {};
    handle = 100 + created_;
    open_[handle] = temporaryName;
    return 0;
  }

  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override {
    written = 0;
    const int error = Fault(Call::Write);
    if (error && error != kShortWrite) return error;
    const auto file = open_.find(handle);
    if (file == open_.end()) return EBADF;
    written = faulted_ ? bytes.size() / 2 : bytes.size();
    entries[file->second].bytes.append(bytes.substr(0, written));
    writes.push_back(std::string(bytes));
    return 0;
  }

  int Sync(FileHandle handle) override {
    if (const int error = Fault(Call::Sync)) return error;
    return open_.count(handle) ? 0 : EBADF;
  }

  // Like a POSIX close, a failed close still releases the handle.
  int Close(FileHandle handle) override {
    const int error = Fault(Call::Close);
    const bool wasOpen = open_.erase(handle) != 0;
    if (error) return error;
    return wasOpen ? 0 : EBADF;
  }

  int Rename(const std::string& from, const std::string& to) override {
    if (const int error = Fault(Call::Rename)) return error;
    if (!entries.count(from)) return ENOENT;
    if (entries.count(to) && entries[to].isDirectory) return EISDIR;
    entries[to] = entries[from];
    entries.erase(from);
    return 0;
  }

  int Remove(const std::string& name) override {
    if (const int error = Fault(Call::Remove)) return error;
    return entries.erase(name) ? 0 : ENOENT;
  }

  void WriteStandardOutput(std::string_view text) override { standardOutput.append(text); }

  std::map<std::string, Entry> entries;
  std::vector<std::string> writes;  // every block written, in order
  std::string standardOutput;
  std::size_t OpenHandles() const { return open_.size(); }

 private:
  struct Planned {
    Call call;
    int nth;
    int error;
  };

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
  std::map<FileHandle, std::string> open_;
  int created_ = 0;
  bool faulted_ = false;
};

}  // namespace tyx::testing
