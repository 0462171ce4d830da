/*
 * Copies bytes one by one into a quoted string, putting a backslash before quotes and backslashes
 * so that the closing quote stays unambiguous.
 */
#include "hosts/door/quoted_text.h"

namespace tyx {

std::string Quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char ch : bytes) {
    // Unsigned, or bytes from 0x80 up would give kHex a negative index.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F && ch != '"' && ch != '\\') {
      out.push_back(ch);
    } else if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace tyx
