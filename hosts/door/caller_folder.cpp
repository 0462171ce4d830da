#include "hosts/door/caller_folder.h"

#include <cstdint>
#include <vector>

namespace tyx {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool KeptAsIs(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' ||
         ch == '.';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// FNV-1a, 32 bits: enough to keep apart the long names that share a start.
std::uint32_t NameHash(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char ch : bytes) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string CallerFolderName(std::string_view alias, std::string_view realName) {
  std::string_view name = Trimmed(alias);
  if (name.empty()) name = Trimmed(realName);
  if (name.empty()) return kUnnamedCallerFolder;

  std::string folder;
  std::vector<std::size_t> ends;  // where each character's encoding ends, so a cut never splits one
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char ch = name[i];
    if (ch == ' ') {
      folder.push_back('+');
    } else if (KeptAsIs(ch) && !(i == 0 && (ch == '.' || ch == '-'))) {
      folder.push_back(ch);
    } else {
      const auto byte = static_cast<unsigned char>(ch);
      folder.push_back('%');
      folder.push_back(kHex[byte >> 4]);
      folder.push_back(kHex[byte & 0x0F]);
    }
    ends.push_back(folder.size());
  }
  if (folder.size() <= kMaxFolderNameLength) return folder;

  // "~" and eight hex digits of the whole name's hash; '~' is never kept as is.
  constexpr std::size_t kHashLength = 9;
  std::size_t cut = 0;
  for (const std::size_t end : ends) {
    if (end > kMaxFolderNameLength - kHashLength) break;
    cut = end;
  }
  folder.resize(cut);
  folder.push_back('~');
  const std::uint32_t hash = NameHash(name);
  for (int shift = 28; shift >= 0; shift -= 4) folder.push_back(kHex[(hash >> shift) & 0x0F]);
  return folder;
}

}  // namespace tyx
