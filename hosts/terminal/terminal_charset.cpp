/*
 * Finds the character set of the user's locale and converts characters to and from it through
 * iconv, with UTF-32 as the other side. The encoder takes one code point at a time and starts
 * afresh for each; the decoder takes one byte at a time and holds an unfinished character between
 * calls. Each owns its iconv descriptor from constructor to destructor, which is why neither can
 * be copied.
 */
#include "hosts/terminal/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>

#include "machine/host.h"

namespace tyx {

namespace {

// With the byte order in the name iconv adds no byte-order mark, and code points can be split and
// joined low byte first on any machine.
constexpr const char* kWide = "UTF-32LE";
constexpr const char* kAscii = "ANSI_X3.4-1968";
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);
// No character of any set iconv knows takes more bytes.
constexpr std::size_t kLongestCharacter = 8;

iconv_t OpenConversion(const std::string& to, const std::string& from, const std::string& characterSet) {
  const iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == kNoConversion) {
    throw HostUnavailable("the locale's character set \"" + characterSet +
                          "\" cannot be converted here (set LANG to a locale of a known set, e.g. C.UTF-8)");
  }
  return cd;
}

// The locale variable that decides the character type, as setlocale reads them.
std::string CharacterTypeLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "C";
}

}  // namespace

std::string LocaleCharacterSet() {
  // A separate locale object leaves the process's own locale alone; newlocale returns null when
  // the named locale is not installed.
  if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    std::string set = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    if (!set.empty()) return set;
  }
  // Not installed here: the set its name gives, as in "language_TERRITORY.SET@modifier".
  const std::string name = CharacterTypeLocaleName();
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return kAscii;
  // Takes what lies between the dot and the @, or the end when there is no @:
  // "de_DE.ISO-8859-15@euro" gives "ISO-8859-15".
  std::string set = name.substr(dot + 1, name.find('@', dot) == std::string::npos ? std::string::npos
                                                                                  : name.find('@', dot) - dot - 1);
  if (set.empty()) return kAscii;
  // This name comes straight from the environment, so it is used only if iconv can convert from
  // it.
  const iconv_t probe = iconv_open(kWide, set.c_str());
  if (probe == kNoConversion) return kAscii;
  iconv_close(probe);
  return set;
}

// Drops dashes and underscores and folds case without asking the locale: "utf-8", "UTF_8" and
// "utf8" all become "UTF8".
bool IsUtf8(std::string_view characterSet) {
  std::string folded;
  for (const char ch : characterSet) {
    if (ch != '-' && ch != '_') folded.push_back(static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch));
  }
  return folded == "UTF8";
}

CharacterEncoder::CharacterEncoder(const std::string& characterSet)
    : cd_(OpenConversion(characterSet, kWide, characterSet)) {}

CharacterEncoder::~CharacterEncoder() { iconv_close(cd_); }

std::optional<std::string> CharacterEncoder::Encode(char32_t cp) {
  char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), static_cast<char>((cp >> 16) & 0xFF),
                static_cast<char>((cp >> 24) & 0xFF)};
  char out[32];
  char* inPointer = in;
  char* outPointer = out;
  std::size_t inLeft = sizeof in;
  std::size_t outLeft = sizeof out;
  // A call without input puts the descriptor back in its initial state, so a character that failed
  // earlier cannot affect this one.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  // A stateful set returns to its initial state after each character.
  if (iconv(cd_, nullptr, nullptr, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  if (outPointer == out) return std::nullopt;
  return std::string(out, outPointer);
}

CharacterDecoder::CharacterDecoder(const std::string& characterSet)
    : cd_(OpenConversion(kWide, characterSet, characterSet)) {}

CharacterDecoder::~CharacterDecoder() { iconv_close(cd_); }

// Tries the held bytes again from their start after each new one. In UTF-8, 0xC3 alone is
// unfinished and stays pending; 0xA9 after it completes U+00E9 and leaves nothing pending.
void CharacterDecoder::Feed(std::uint8_t byte, std::vector<char32_t>& out) {
  if (byte < 32 || byte == 127) {
    pending_.clear();
    out.push_back(byte);
    return;
  }
  pending_.push_back(static_cast<char>(byte));
  while (!pending_.empty()) {
    char wide[4 * kLongestCharacter];
    char* inPointer = pending_.data();
    char* outPointer = wide;
    std::size_t inLeft = pending_.size();
    std::size_t outLeft = sizeof wide;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    const bool whole = iconv(cd_, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<std::size_t>(-1);
    // Saved before the appends below, whose allocations may change errno.
    const int error = errno;
    for (const char* at = wide; at + 4 <= outPointer; at += 4) {
      const auto byteAt = [&](int k) { return static_cast<char32_t>(static_cast<unsigned char>(at[k])); };
      out.push_back(byteAt(0) | byteAt(1) << 8 | byteAt(2) << 16 | byteAt(3) << 24);
    }
    // inLeft counts the bytes iconv did not convert, so just the converted ones at the front are
    // removed.
    pending_.erase(0, pending_.size() - inLeft);
    if (whole || pending_.empty()) return;
    if (error == EINVAL && pending_.size() < kLongestCharacter) return;  // unfinished: wait for more
    // Giving up one byte and trying again saves a good character behind a bad one: in UTF-8, 0xC3
    // followed by 0x41 loses the 0xC3 and still yields "A".
    pending_.erase(0, 1);  // forms no character
  }
}

}  // namespace tyx
