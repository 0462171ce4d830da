/*
 * Copies text one decoded character at a time, putting "?" where decoding fails or SteersTheLine
 * objects.
 */
#include "inbox/plain_text.h"

#include "machine/cp437.h"

namespace tyx::inbox {

bool SteersTheLine(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x2028 || cp == 0x2029 || cp == 0xfeff ||
         (cp >= 0x200b && cp <= 0x200f) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x2069) ||
         cp == 0x061c;
}

std::string PlainText(std::string_view utf8) {
  std::string text;
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < utf8.size()) {
    if (!DecodeUtf8(utf8, at, cp) || SteersTheLine(cp)) {
      // Nothing here advances `at`: the loop relies on DecodeUtf8 to move past bad bytes too.
      text.push_back('?');
      continue;
    }
    AppendUtf8(text, cp);
  }
  return text;
}

}  // namespace tyx::inbox
