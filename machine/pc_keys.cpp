/*
 * Maps letters to scan codes by table, and typed text to key codes by way of Unicode.
 */
#include "machine/pc_keys.h"

#include "machine/cp437.h"

namespace tyx {

std::uint8_t LetterScanCode(char letter) {
  // Make codes of the PC keyboard's letter keys, a to z.
  static constexpr std::uint8_t kCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter < 'a' || letter > 'z') return 0;
  return kCodes[letter - 'a'];
}

std::vector<std::uint8_t> TypedCodes(std::string_view utf8) {
  std::vector<std::uint8_t> codes;
  std::size_t position = 0;
  char32_t cp = 0;
  while (position < utf8.size()) {
    // The failed decode has already moved position on, so the loop still ends.
    if (!DecodeUtf8(utf8, position, cp)) continue;
    // U+0000 would otherwise become code 0, which reads as the start of an extended key.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
    if (const auto code = UnicodeToCp437(cp)) codes.push_back(*code);
  }
  return codes;
}

}  // namespace tyx
