#pragma once
// Outside input (a key script, an option's value, a path, a drop file's
// line, a caller's name) quoted in a message: what reaches the user's
// terminal must not act on it.
#include <string>
#include <string_view>

namespace tyx {

// `bytes` with every byte that is not part of a printable character written
// as an escape: control characters (C0, DEL, C1), NUL, bytes that are not
// valid UTF-8, and the invisible characters that would change how a message
// reads (Unicode format characters such as a byte-order mark or a
// right-to-left override, the line and paragraph separators) become \xHH
// byte by byte; a backslash becomes \\ and a double quote \" so the escapes
// cannot be mistaken. Printable UTF-8 stays as it is.
std::string EscapedText(std::string_view bytes);

// EscapedText in double quotes.
std::string QuotedText(std::string_view bytes);

}  // namespace tyx
