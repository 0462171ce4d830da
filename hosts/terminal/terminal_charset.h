#pragma once
// The character set a terminal speaks: the one its user's locale names
// (LC_ALL, LC_CTYPE, LANG). UTF-8 today, but also Latin-1, KOI8 or plain
// ASCII for LANG=C. Characters are converted to and from it with iconv.
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyx {

// The environment locale's character set as iconv names it ("UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968" for C). A locale that is not installed
// here still tells its set by its name ("de_DE.ISO-8859-1"); one that names
// none is taken as ASCII.
std::string LocaleCharacterSet();

bool IsUtf8(std::string_view characterSet);

// Characters into the bytes of a character set.
class CharacterEncoder {
 public:
  // Throws HostUnavailable when iconv does not know the set.
  explicit CharacterEncoder(const std::string& characterSet);
  ~CharacterEncoder();
  CharacterEncoder(const CharacterEncoder&) = delete;
  CharacterEncoder& operator=(const CharacterEncoder&) = delete;

  // The bytes of cp, or nothing when the set lacks it.
  std::optional<std::string> Encode(char32_t cp);

 private:
  iconv_t cd_;
};

// The bytes of a character set, as they arrive, into characters.
class CharacterDecoder {
 public:
  // Throws HostUnavailable when iconv does not know the set.
  explicit CharacterDecoder(const std::string& characterSet);
  ~CharacterDecoder();
  CharacterDecoder(const CharacterDecoder&) = delete;
  CharacterDecoder& operator=(const CharacterDecoder&) = delete;

  // Takes one byte and appends the characters it completes. A control
  // byte (below 32, or 127) stands for itself and ends any unfinished
  // character; bytes that form no character are dropped.
  void Feed(std::uint8_t byte, std::vector<char32_t>& out);
  // Drops an unfinished character (a key came between its bytes).
  void Drop() { pending_.clear(); }

 private:
  iconv_t cd_;
  std::string pending_;
};

}  // namespace tyx
