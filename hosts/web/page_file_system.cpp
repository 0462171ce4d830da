#include "hosts/web/page_file_system.h"

#include <cerrno>

#include "platform/cp437.h"
#include "questionnaire/report_writer.h"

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
  state = {};
  if (drafts_.count(name) || page_.FileStored(name)) state = {true, false, true};
  return 0;
}

int PageFileSystem::CreateTemporary(const std::string& name, std::string& temporaryName, FileHandle& handle) {
  temporaryName = "." + name + "." + std::to_string(nextHandle_) + ".tmp";
  drafts_[temporaryName].clear();
  handle = nextHandle_++;
  open_[handle] = temporaryName;
  return 0;
}

int PageFileSystem::Write(FileHandle handle, std::string_view bytes, std::size_t& written) {
  written = 0;
  const auto file = open_.find(handle);
  if (file == open_.end()) return EBADF;
  drafts_[file->second].append(bytes);
  written = bytes.size();
  return 0;
}

int PageFileSystem::Sync(FileHandle handle) { return open_.count(handle) ? 0 : EBADF; }

int PageFileSystem::Close(FileHandle handle) { return open_.erase(handle) ? 0 : EBADF; }

int PageFileSystem::Rename(const std::string& from, const std::string& to) {
  const auto draft = drafts_.find(from);
  if (draft == drafts_.end()) return ENOENT;
  if (const int error = page_.StoreFile(to, draft->second)) return error;
  const std::string bytes = std::move(draft->second);
  drafts_.erase(draft);
  if (to == kReportFileName) page_.OfferReport(bytes, mailTo_, MailText(bytes));
  return 0;
}

int PageFileSystem::Remove(const std::string& name) { return drafts_.erase(name) ? 0 : ENOENT; }

}  // namespace tyx::web
