// Any text as a drop file of either format: it is read or refused with
// DropFileError, what is read lies within its bounds, and the caller's
// names always make one safe folder name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/door/caller_folder.h"
#include "hosts/door/drop_file.h"

namespace {

void CheckFolder(const std::string& folder) {
  if (folder.empty() || folder.size() > tyx::kMaxFolderNameLength) std::abort();
  if (folder == "." || folder == ".." || folder[0] == '.' || folder[0] == '-') std::abort();
  for (const char ch : folder) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= 32 || byte >= 127 || ch == '/' || ch == '\\') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 16384) return 0;
  const auto format = (data[0] & 1) ? tyx::DropFileFormat::DoorSys : tyx::DropFileFormat::Door32Sys;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const tyx::DropFile drop = tyx::ParseDropFile(format, text, "drop");
    if (drop.secondsLeft < 0 || drop.secondsLeft > tyx::kMaxSecondsLeft) std::abort();
    if (drop.screenRows && (*drop.screenRows < 1 || *drop.screenRows > tyx::kMaxScreenRows)) std::abort();
    if (drop.line == tyx::CallerLine::Socket && drop.socket < 0) std::abort();
    if (drop.ansi != drop.noAnsiSource.empty()) std::abort();
    CheckFolder(tyx::CallerFolderName(drop.alias, drop.realName));
  } catch (const tyx::DropFileError&) {
  }
  // Any bytes as a name.
  const std::size_t half = text.size() / 2;
  CheckFolder(tyx::CallerFolderName(text.substr(0, half), text.substr(half)));
  return 0;
}
