#include "machine/escaped_text.h"

#include "machine/cp437.h"

namespace tyx {

namespace {

bool IsPrintable(char32_t cp) { return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0); }

void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0x0F]);
}

}  // namespace

std::string EscapedText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    const bool valid = DecodeUtf8(bytes, pos, cp);
    const std::string_view piece = bytes.substr(start, pos - start);
    if (!valid || !IsPrintable(cp)) {
      for (const char byte : piece) AppendHex(out, static_cast<unsigned char>(byte));
    } else if (cp == U'\\' || cp == U'"') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else {
      out.append(piece);
    }
  }
  return out;
}

std::string QuotedText(std::string_view bytes) { return "\"" + EscapedText(bytes) + "\""; }

}  // namespace tyx
