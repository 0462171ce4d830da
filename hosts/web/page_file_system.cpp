#include "hosts/web/page_file_system.h"

#include <algorithm>
#include <cerrno>

#include "machine/cp437.h"

namespace tyx::web {

std::string MailText(std::string_view cp437) {
  std::string text;
  std::size_t start = 0;
  while (start < cp437.size()) {
    std::size_t end = cp437.find("\r\n", start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = cp437.size();
    text += Cp437ToUtf8(cp437.substr(start, end - start));
    if (ended) text += "\r\n";
    start = ended ? end + 2 : end;
  }
  return text;
}

int PageFileSystem::Inspect(const std::string& name, EntryState& state) {
  // The page's storage holds plain files only, all of them the page's own.
  state = {};
  state.exists = page_.FileStored(name);
  state.isPlainFile = true;
  state.writable = true;
  state.folderWritable = true;
  return 0;
}

int PageFileSystem::CreateReplacement(const std::string& name, FileHandle& handle) {
  handle = nextHandle_++;
  drafts_[handle] = Draft{name, {}};
  return 0;
}

int PageFileSystem::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  written = 0;
  const auto draft = drafts_.find(handle);
  if (draft == drafts_.end()) return EBADF;
  draft->second.bytes.append(bytes);
  written = bytes.size();
  return 0;
}

int PageFileSystem::Sync(FileHandle handle) { return drafts_.count(handle) ? 0 : EBADF; }

int PageFileSystem::Replace(FileHandle handle) {
  const auto draft = drafts_.find(handle);
  if (draft == drafts_.end()) return EBADF;
  // One store of the whole file: a failed one leaves the old copy.
  const int stored = page_.StoreFile(draft->second.name, draft->second.bytes);
  if (draft->second.name != reportName_) return stored;
  // The download is the report's output; the stored copy is a convenience.
  page_.OfferReport(draft->second.bytes, mailTo_, MailText(draft->second.bytes), stored);
  return 0;
}

int PageFileSystem::Close(FileHandle handle) { return drafts_.erase(handle) ? 0 : EBADF; }

int PageFileSystem::ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (name != ".") return page_.FileStored(name) ? ENOTDIR : ENOENT;
  std::vector<Page::StoredFile> stored;
  if (const int error = page_.ListStoredFiles(stored)) return error;
  if (stored.size() > most) return EOVERFLOW;
  for (const Page::StoredFile& file : stored) entries.push_back({file.name, EntryKind::PlainFile, file.size});
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return 0;
}

int PageFileSystem::ReadFile(const std::string& name, std::size_t most, std::string& bytes) {
  bytes.clear();
  if (name == ".") return EISDIR;
  std::string stored;
  if (const int error = page_.ReadStoredFile(name, stored)) return error;
  if (stored.size() > most) return EFBIG;
  bytes = std::move(stored);
  return 0;
}

}  // namespace tyx::web
