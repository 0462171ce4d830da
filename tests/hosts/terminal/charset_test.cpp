// Terminals that do not speak UTF-8: the glyphs in the locale's character
// set, lines from the terminal's alternate character set, ASCII where
// neither has a picture, and keys typed in that set.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "host_shared/terminal/charset_glyphs.h"
#include "hosts/terminal/terminal_charset.h"
#include "hosts/terminal/terminal_type.h"
#include "machine/cp437.h"

namespace tyx::testing {
namespace {

// xterm's line drawing, as its terminal type describes it.
const LineDrawingSet kXtermLines{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1B(0", "\x1B(B"};

// The lambda shares ownership of the encoder, so the encoder lives as long as any copy of the
// returned callable.
CharacterEncoding Encoding(const std::string& characterSet) {
  auto encoder = std::make_shared<CharacterEncoder>(characterSet);
  return [encoder](char32_t cp) { return encoder->Encode(cp); };
}

// The order of choice shows in code 205: KOI8-R has a double line of its own, Latin-1 takes q from
// the alternate set, and plain ASCII without such a set falls back to an equals sign.
TEST(CharsetGlyphs, EachCodeTakesTheSetsOwnCharacterThenALineThenALookAlike) {
  const struct {
    const char* what;
    const char* characterSet;
    // Left empty, it stands for a terminal without an alternate set.
    LineDrawingSet lines;
    std::uint8_t code;
    std::string bytes;
    bool alternate;
  } cases[] = {
      {"Latin-1 has o umlaut", "ISO-8859-1", kXtermLines, 148, "\xF6", false},
      {"Latin-1 has e acute", "ISO-8859-1", kXtermLines, 130, "\xE9", false},
      {"Latin-1 has the pound", "ISO-8859-1", kXtermLines, 156, "\xA3", false},
      {"Latin-1 has the no-break space", "ISO-8859-1", kXtermLines, 255, "\xA0", false},
      {"a vertical line from the alternate set", "ISO-8859-1", kXtermLines, 179, "x", true},
      {"a corner", "ISO-8859-1", kXtermLines, 218, "l", true},
      {"a double line as the nearest single one", "ISO-8859-1", kXtermLines, 205, "q", true},
      {"pi from the alternate set", "ISO-8859-1", kXtermLines, 227, "{", true},
      {"no picture for a face", "ISO-8859-1", kXtermLines, 1, "o", false},
      {"the lower half block", "ISO-8859-1", kXtermLines, 220, "_", false},
      {"ASCII only: a line as a bar", "ANSI_X3.4-1968", {}, 179, "|", false},
      {"ASCII only: a double line", "ANSI_X3.4-1968", {}, 205, "=", false},
      {"ASCII only: a corner", "ANSI_X3.4-1968", {}, 201, "+", false},
      {"ASCII only: e acute as e", "ANSI_X3.4-1968", {}, 130, "e", false},
      {"ASCII only: a shade", "ANSI_X3.4-1968", {}, 177, "#", false},
      {"letters stay", "ANSI_X3.4-1968", {}, 'A', "A", false},
      {"code 0 is a blank", "ANSI_X3.4-1968", {}, 0, " ", false},
      {"the house", "ANSI_X3.4-1968", {}, 127, "^", false},
      // KOI8-R's lines are C1 bytes, which an 8-bit terminal may obey.
      {"KOI8-R: a line from the alternate set", "KOI8-R", kXtermLines, 179, "x", true},
      {"KOI8-R: its shade is C1 too", "KOI8-R", kXtermLines, 177, "a", true},
      {"KOI8-R: its own double line (not C1)", "KOI8-R", kXtermLines, 205, "\xA0", false},
      {"a multibyte set", "GB18030", {}, 130, "\xA8\xA6", false},
  };
  for (const auto& c : cases) {
    const CharsetGlyphs glyphs = MakeCharsetGlyphs(Encoding(c.characterSet), c.lines);
    EXPECT_EQ((*glyphs.glyphs)[c.code], c.bytes) << c.what;
    // The bytes alone cannot tell a line from a letter: x is a vertical line in the alternate set
    // and a plain x outside it. The flag has to be right as well.
    EXPECT_EQ(glyphs.alternate.codes.test(c.code), c.alternate) << c.what;
  }
}

TEST(CharsetGlyphs, NoGlyphHoldsAControlByteInAnySet) {
  for (const char* characterSet : {"ANSI_X3.4-1968", "ISO-8859-1", "CP1252", "KOI8-R", "CP437", "GB18030"}) {
    const CharsetGlyphs glyphs = MakeCharsetGlyphs(Encoding(characterSet), kXtermLines);
    // An int, because an 8-bit counter would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
      const std::string& bytes = (*glyphs.glyphs)[code];
      ASSERT_FALSE(bytes.empty()) << characterSet << " " << code;
      for (const char ch : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and slip past the range
        // checks below.
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_FALSE(byte < 32 || byte == 127) << characterSet << " code " << code;
        // Just single bytes are held to the C1 rule, since the later bytes of a GB18030 character
        // may lie in that range and still be part of it.
        if (bytes.size() == 1) {
          EXPECT_FALSE(byte >= 0x80 && byte < 0xA0) << characterSet << " code " << code;
        }
      }
    }
  }
  EXPECT_EQ(MakeCharsetGlyphs(Encoding("ANSI_X3.4-1968"), kXtermLines).alternate.enter, "\x1B(0");
  // Without an alternate set, or a set that lacks nothing, no switching.
  EXPECT_TRUE(MakeCharsetGlyphs(Encoding("ISO-8859-1"), {}).alternate.codes.none());
  // UTF-8 can encode every glyph itself, so no code is left for the alternate set and the
  // switching sequence stays empty.
  const CharsetGlyphs utf8 = MakeCharsetGlyphs(Encoding("UTF-8"), kXtermLines);
  EXPECT_TRUE(utf8.alternate.codes.none());
  EXPECT_EQ(utf8.alternate.enter, "");
}

// Three lines in a row share one switch: 179, 196, 196 become x, q, q between a single enter and
// leave. The row also ends in a line, so the painter has to leave the alternate set at the end of
// a paint, or later text would come out as lines.
TEST(CharsetGlyphs, ThePainterSwitchesToTheAlternateSetOnlyForItsLines) {
  const CharsetGlyphs glyphs = MakeCharsetGlyphs(Encoding("ISO-8859-1"), kXtermLines);
  PainterOptions options;
  options.glyphs = glyphs.glyphs;
  options.alternateGlyphs = glyphs.alternate;
  TerminalPainter painter(options);
  CellGrid grid;
  grid.Reset(6, 1);
  const std::uint8_t row[] = {179, 196, 196, 'a', 148, 179};
  for (int column = 0; column < 6; ++column) grid.At(column, 0) = TermCell{row[column], 4, 0, false};
  std::string bytes;
  painter.Paint(grid, bytes);
  // Checked by its ending, because the first paint may send other sequences before the row.
  EXPECT_TRUE(bytes.ends_with("\x1B(0xqq\x1B(Ba\xF6\x1B(0x\x1B(B")) << ::testing::PrintToString(bytes);
  // A later paint starts in the terminal's own set.
  grid.At(3, 0).ch = 'b';
  bytes.clear();
  painter.Paint(grid, bytes);
  // Just the changed cell is sent. Grid positions count from 0 and the terminal's from 1, so
  // column 3 of row 0 becomes 1;4.
  EXPECT_EQ(bytes, "\x1B[1;4Hb");
}

// Input without a code page 437 code is dropped, and the keys around it survive. In the split
// GB18030 cases both halves are lost: the first is cut off by the control or the arrow key, and
// the second cannot form a character with the exclamation mark, which is kept.
TEST(TerminalKeys, CharactersTypedInTheLocalesSetBecomeCodePage437Codes) {
  using K = KeyPress;
  const auto key = [](std::uint8_t code) { return TerminalEvent::Press(K::Plain(code)); };
  const struct {
    const char* characterSet;
    std::string bytes;
    std::vector<TerminalEvent> inputs;
  } cases[] = {
      {"ISO-8859-1", "\xF6", {key(148)}},
      {"ISO-8859-1", "a\xE9\r", {key('a'), key(130), key(13)}},
      {"ISO-8859-1", "\xA4", {}},  // the currency sign has no code
      {"ISO-8859-15", "\xA4", {}},  // the euro neither
      {"ISO-8859-15", "\xF6", {key(148)}},
      {"KOI8-R", "\x95", {key(249)}},  // its bullet operator
      {"ANSI_X3.4-1968", "\xF6x", {key('x')}},
      {"UTF-8", "\xC3\xB6", {key(148)}},
      {"UTF-8", "\xF6x", {key('x')}},  // not UTF-8: dropped, the rest kept
      {"GB18030", "\xA8\xA6!", {key(130), key('!')}},
      {"GB18030", "\xA8\r\xA6!", {key(13), key('!')}},  // a control ends an unfinished character
      {"GB18030", "\xA8\x1B[A\xA6!", {TerminalEvent::Press(K::Extended(72)), key('!')}},  // so does a key
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeTerminalInput(c.bytes, "xterm-256color", c.characterSet), c.inputs)
        << c.characterSet << " " << ::testing::PrintToString(c.bytes);
  }
}

// Sets the locale variables for one test and puts them back.
class LocaleEnvironment {
 public:
  // All the variables are cleared before any is set, so a locale from the surrounding shell cannot
  // outrank the one under test. A null argument leaves its variable unset.
  LocaleEnvironment(const char* lcAll, const char* lang) {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      // The value is copied at once, because the pointer from getenv may not outlive the changes
      // that follow.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    if (lcAll) setenv("LC_ALL", lcAll, 1);
    if (lang) setenv("LANG", lang, 1);
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      // A variable that was not set before is removed again, which is not the same as setting it
      // to an empty string.
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }

 private:
  // saved_ is filled in this order and read back by the same index.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

// LC_ALL outranks LANG. For a locale that is not installed, the set is the part of the name after
// the dot and before any @ modifier; a set that is unknown or not named falls back to ASCII, which
// goes by ANSI_X3.4-1968 here.
TEST(TerminalCharset, TheLocaleNamesTheSetEvenWhenItIsNotInstalled) {
  const struct {
    const char* lcAll;
    const char* lang;
    std::string characterSet;
  } cases[] = {
      {nullptr, "C", "ANSI_X3.4-1968"},
      {nullptr, nullptr, "ANSI_X3.4-1968"},
      {"C.UTF-8", "de_DE.ISO-8859-1", "UTF-8"},
      {nullptr, "xx_YY.ISO-8859-1", "ISO-8859-1"},  // not installed: its name tells
      {nullptr, "xx_YY.KOI8-R@modifier", "KOI8-R"},
      {nullptr, "xx_YY.NO-SUCH-SET", "ANSI_X3.4-1968"},
      {nullptr, "xx_YY", "ANSI_X3.4-1968"},
  };
  for (const auto& c : cases) {
    // Lives for one round of the loop, so each case starts from the restored environment.
    LocaleEnvironment environment(c.lcAll, c.lang);
    // Null names are shown as empty text, since streaming a null character pointer is undefined.
    EXPECT_EQ(LocaleCharacterSet(), c.characterSet) << (c.lcAll ? c.lcAll : "") << " " << (c.lang ? c.lang : "");
  }
  // Case and the hyphen do not matter, but UTF-16 must not pass for UTF-8.
  for (const char* name : {"UTF-8", "utf8", "UTF8", "utf-8"}) EXPECT_TRUE(IsUtf8(name)) << name;
  for (const char* name : {"ISO-8859-1", "UTF-16", "ANSI_X3.4-1968"}) EXPECT_FALSE(IsUtf8(name)) << name;
}

}  // namespace
}  // namespace tyx::testing
