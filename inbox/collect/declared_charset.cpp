/*
 * Converts only when the declared name maps to TextCharset::Other. DecodedToUtf8 then runs iconv
 * one buffer at a time and gives either the whole text or a reason. On success the form says Utf8
 * and decoded; on failure the charset stays Other, the reason sits in form.undecodable and the
 * original bytes are returned, not a half-converted text.
 */
#include "inbox/collect/declared_charset.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "machine/escaped_text.h"

namespace tyx::inbox {

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// The bytes in UTF-8, or why they cannot be.
bool DecodedToUtf8(std::string_view bytes, const std::string& charset, std::string& utf8, std::string& problem) {
  const iconv_t conversion = g_mime_iconv_open("UTF-8", charset.c_str());
  if (conversion == kNoConversion) {
    problem = "it is in the character set " + QuotedText(charset) + ", which this system cannot decode, so its "
              "characters beyond ASCII cannot be told";
    return false;
  }
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[4096];
  bool decoded = true;
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(conversion, &in, &inLeft, &out, &outLeft);
    // Saved at once, because the append below may allocate and change errno before it is tested.
    const int error = errno;
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
    // E2BIG only means the buffer is full: its contents are already appended and iconv has
    // advanced in and inLeft, so the next round carries on from there.
    if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    char where[64];
    // iconv stops at the byte it cannot convert: with 10 bytes and 4 left, at is 6, which the
    // message, counting from 1, calls byte 7.
    const std::size_t at = bytes.size() - inLeft;
    const unsigned byte = static_cast<unsigned char>(bytes[at]);
    std::snprintf(where, sizeof where, "byte %zu (0x%02X)", at + 1, byte);
    problem = "it says it is in the character set " + QuotedText(charset) + ", but its " + where +
              (error == EINVAL ? " begins a character that is cut short" : " is not a character of that set");
    decoded = false;
    break;
  }
  if (decoded) {
    // A stateful set ends its last shift.
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(conversion, nullptr, nullptr, &out, &outLeft);
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
  }
  g_mime_iconv_close(conversion);
  return decoded;
}

}  // namespace

DeclaredText InDeclaredCharset(std::string bytes, const std::string& charset) {
  DeclaredText declared;
  declared.form.charset = CharsetNamed(charset);
  if (declared.form.charset == TextCharset::Other) {
    std::string utf8;
    if (DecodedToUtf8(bytes, charset, utf8, declared.form.undecodable)) {
      declared.form.charset = TextCharset::Utf8;
      declared.form.decoded = true;
      declared.text = std::move(utf8);
      return declared;
    }
  }
  declared.text = std::move(bytes);
  return declared;
}

}  // namespace tyx::inbox
