#pragma once
// The name of the folder that keeps a caller's report, made from the name
// the board gives them: outside input, so it is made safe as one file name.
//
// Letters, digits, '-', '_' and '.' stay as they are, a space becomes '+',
// and every other byte (path separators, control characters, code page 437
// letters, '+' and '%' themselves) becomes %XX, its value in hex; a leading
// '.' or '-' is written %2E or %2D, so the name is never hidden, "." or
// "..", nor taken for an option by the sysop's tools. Different
// names thus give different folders. A name longer than kMaxFolderNameLength
// is cut and given a hash of the whole name, so long names stay apart too.
// A caller without any name gets kUnnamedCallerFolder, which no name gives.
#include <cstddef>
#include <string>
#include <string_view>

namespace tyx {

inline constexpr std::size_t kMaxFolderNameLength = 64;
inline constexpr const char* kUnnamedCallerFolder = "@unnamed";

// The folder for a caller known by `alias`, or by `realName` when the alias
// is blank.
std::string CallerFolderName(std::string_view alias, std::string_view realName);

}  // namespace tyx
