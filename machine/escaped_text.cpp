#include "machine/escaped_text.h"

#include "machine/cp437.h"

namespace tyx {

namespace {

// Characters that show nothing of their own but change how the text
// around them reads: the Unicode format characters (category Cf, among
// them the byte-order mark, the zero-width ones and the bidirectional
// overrides and isolates) and the line and paragraph separators.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kInvisible[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool IsInvisible(char32_t cp) {
  for (const Range& range : kInvisible) {
    if (cp >= range.first && cp <= range.last) return true;
  }
  return false;
}

bool IsPrintable(char32_t cp) {
  return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && !IsInvisible(cp);
}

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

std::string QuotedText(std::string_view bytes) {
  // In steps: GCC 12's -Wrestrict misreads "\"" + std::string&& (an insert
  // at the front) as a copy of 2^63 bytes.
  std::string quoted = "\"";
  quoted += EscapedText(bytes);
  quoted += '"';
  return quoted;
}

}  // namespace tyx
