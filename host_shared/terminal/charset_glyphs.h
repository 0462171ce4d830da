#pragma once
// Glyphs for a terminal whose character set is not UTF-8 (Latin-1, KOI8,
// plain ASCII): each code page 437 code as the set's own character where
// the set has it, else as a line-drawing character of the terminal's
// alternate character set, else as a plain ASCII look-alike. No byte of a
// glyph is a control character, so what the program shows never steers
// the terminal.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host_shared/terminal/terminal_painter.h"

namespace tyx {

// The terminal's alternate (line-drawing) character set, as its terminal
// type describes it; empty when it has none.
struct LineDrawingSet {
  std::string pairs;  // each line-drawing character of the VT100, then the terminal's own for it
  std::string enter;  // switches to the alternate set
  std::string leave;  // and back
};

// The bytes of a character in the terminal's set; nothing when it lacks it.
using CharacterEncoding = std::function<std::optional<std::string>(char32_t)>;

struct CharsetGlyphs {
  std::shared_ptr<const GlyphBytes> glyphs;
  AlternateGlyphs alternate;
};

CharsetGlyphs MakeCharsetGlyphs(const CharacterEncoding& encode, const LineDrawingSet& lines);

// A printable ASCII character that looks like the code's picture: box
// drawing as + - | =, accented letters as their letter, shades as #.
char AsciiLookAlike(std::uint8_t code);

}  // namespace tyx
