/*
 * Checks the mapping between code page 437 and Unicode, and the UTF-8 decoder and encoder. Round
 * trips over all 256 codes show that the directions agree, and tables of known values pin the
 * results themselves. Code 0 is the exception throughout: it maps to U+0000 but is drawn as a
 * space.
 */
#include "machine/cp437.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tyx {
namespace {

TEST(Cp437, EveryCodeRoundTripsThroughItsCharacter) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(c)), c) << "code " << code;
    // Code 0 is left out because its graphic form, the space, maps back to 32.
    if (code != 0) {
      EXPECT_EQ(Cp437ToUnicode(c), Cp437GraphicForm(c)) << "code " << code;
      EXPECT_EQ(UnicodeToCp437(Cp437GraphicForm(c)), c) << "code " << code;
    }
  }
  EXPECT_EQ(Cp437ToUnicode(0), U'\0');
  EXPECT_EQ(Cp437GraphicForm(0), U' ');
}

TEST(Cp437, NoGraphicFormIsAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = Cp437GraphicForm(static_cast<std::uint8_t>(code));
    EXPECT_GE(cp, U' ') << "code " << code;
    EXPECT_FALSE(cp >= 0x7F && cp <= 0x9F) << "code " << code;
    // Surrogates have no valid UTF-8 form, so a glyph mapped to one could not be written out.
    EXPECT_FALSE(cp >= 0xD800 && cp <= 0xDFFF) << "code " << code;
  }
}

TEST(Cp437, KnownGraphicForms) {
  const struct {
    std::uint8_t code;
    char32_t form;
  } cases[] = {
      {0, U' '},         {1, U'\u263A'},   {3, U'\u2665'},   {31, U'\u25BC'},  {'A', U'A'},
      {127, U'\u2302'},  {128, U'\u00C7'}, {179, U'\u2502'}, {196, U'\u2500'}, {201, U'\u2554'},
      {219, U'\u2588'},  {225, U'\u00DF'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437GraphicForm(c.code), c.form) << "code " << int{c.code};
}

TEST(Cp437, OnlyGraphicFormsHaveCodes) {
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  EXPECT_EQ(UnicodeToCp437(U'\0'), 0);
  // U+03B2, the Greek beta, has no code although it resembles 225, which maps to U+00DF. The last
  // value lies just past U+10FFFF.
  for (const char32_t cp : {U'\t', U'\n', U'\r', U'\x1B', U'\x7F', U'\x80', U'\x9F', U'\u03B2', U'\uFFFD',
                            U'\U0001F600', char32_t{0x110000}}) {
    EXPECT_EQ(UnicodeToCp437(cp), std::nullopt) << "U+" << std::hex << static_cast<unsigned long>(cp);
  }
}

// Success moves pos past the whole sequence. A rejection stores U+FFFD and moves pos by exactly
// one byte, however long the bad sequence is, so the next call resumes at the following byte:
// after "\xC3" the 'A' is still decoded.
TEST(Utf8, DecodesOneCodePointOrRejectsMalformedInput) {
  const struct {
    std::string bytes;
    bool ok;
    char32_t cp;  // U+FFFD when rejected
    std::size_t next;
  } cases[] = {
      {"A", true, U'A', 1},
      {"\xC3\xA9!", true, U'\u00E9', 2},
      {"\xE2\x94\x82", true, U'\u2502', 3},
      {"\xF0\x9F\x98\x80", true, U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", true, U'\U0010FFFF', 4},
      {"\x80", false, U'\uFFFD', 1},              // stray continuation byte
      {"\xFF", false, U'\uFFFD', 1},              // invalid lead byte
      {"\xC0\xAF", false, U'\uFFFD', 1},          // overlong '/'
      {"\xE0\x80\xAF", false, U'\uFFFD', 1},      // overlong '/'
      {"\xF0\x82\x82\xAC", false, U'\uFFFD', 1},  // overlong U+20AC
      {"\xED\xA0\x80", false, U'\uFFFD', 1},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false, U'\uFFFD', 1},  // U+110000
      {"\xE2\x94", false, U'\uFFFD', 1},          // truncated at the end
      {"\xC3" "A", false, U'\uFFFD', 1},          // truncated before ASCII
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    char32_t cp = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, pos, cp), c.ok) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(cp, c.cp) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(pos, c.next) << ::testing::PrintToString(c.bytes);
  }

  // At the end of the text the result is false too, but pos stays put. A loop must therefore test
  // pos for the end, since false can also mean a malformed byte.
  std::size_t pos = 1;
  char32_t cp = U'x';
  EXPECT_FALSE(DecodeUtf8("A", pos, cp));
  EXPECT_EQ(pos, 1u);
}

TEST(Utf8, EncodingDecodesBackForEveryGraphicForm) {
  for (int code = 0; code < 256; ++code) {
    const char32_t form = Cp437GraphicForm(static_cast<std::uint8_t>(code));
    std::string text;
    AppendUtf8(text, form);
    std::size_t pos = 0;
    char32_t cp = 0;
    EXPECT_TRUE(DecodeUtf8(text, pos, cp)) << "code " << code;
    EXPECT_EQ(cp, form) << "code " << code;
    EXPECT_EQ(pos, text.size()) << "code " << code;
  }
  std::string text;
  AppendUtf8(text, U'\U0001F600');
  AppendUtf8(text, char32_t{0xD800});
  AppendUtf8(text, char32_t{0x110000});
  // The surrogate and the value past U+10FFFF each come out as EF BF BD, the encoding of U+FFFD.
  EXPECT_EQ(text, "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Cp437, ConvertsBytesToUtf8GraphicForms) {
  // The length 6 is given because the bytes begin with a zero, which would end a plain C string.
  // The literal is split before "A" since the hex escape would otherwise take it as a digit.
  EXPECT_EQ(Cp437ToUtf8(std::string("\x00\x01" "A\xB3\xDB\xFF", 6)),
            " \xE2\x98\xBA" "A\xE2\x94\x82\xE2\x96\x88\xC2\xA0");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

}  // namespace
}  // namespace tyx
