#include "host_shared/terminal/charset_glyphs.h"

#include <array>
#include <string_view>

#include "machine/cp437.h"

namespace tyx {

namespace {

// ASCII look-alikes of the pictures of codes 0-31 and 128-255.
constexpr std::string_view kLowLookAlikes = " oo****.#o#oo***><|!PS_|^v><L-^v";
constexpr std::string_view kHighLookAlikes =
    "CueaaaaceeeiiiAA"   // 128: accented letters
    "EaAooouuyOUcLYPf"   // 144: letters, currency
    "aiounNao?--//!<>"   // 160: letters, signs
    "###|++++++|+++++"   // 176: shades, box drawing
    "++++-++++++++=++"   // 192
    "+++++++++++#_||~"   // 208: box drawing, blocks
    "aBGnEoutOOOd8one"   // 224: Greek and signs
    "=+><||/~o..vn2# ";  // 240: mathematics
constexpr char kHouseLookAlike = '^';  // code 127

struct LineDrawing {
  std::uint8_t code;
  char vt100;  // the VT100's line-drawing character of that picture or the nearest one
};

// The line-drawing characters: the VT100's exact pictures first, then the
// nearest ones for the double and mixed lines it does not have.
constexpr std::array<LineDrawing, 56> kLineDrawings = {{
    {179, 'x'}, {196, 'q'}, {218, 'l'}, {191, 'k'}, {192, 'm'}, {217, 'j'}, {195, 't'}, {180, 'u'},
    {193, 'v'}, {194, 'w'}, {197, 'n'}, {177, 'a'}, {219, '0'}, {248, 'f'}, {241, 'g'}, {249, '~'},
    {243, 'y'}, {242, 'z'}, {227, '{'}, {156, '}'}, {4, '`'},   {24, '-'},  {25, '.'},  {26, '+'},
    {27, ','},  {186, 'x'}, {205, 'q'}, {201, 'l'}, {187, 'k'}, {200, 'm'}, {188, 'j'}, {204, 't'},
    {185, 'u'}, {202, 'v'}, {203, 'w'}, {206, 'n'}, {181, 'u'}, {182, 'u'}, {183, 'k'}, {184, 'k'},
    {189, 'j'}, {190, 'j'}, {198, 't'}, {199, 't'}, {207, 'v'}, {208, 'v'}, {209, 'w'}, {210, 'w'},
    {211, 'm'}, {212, 'm'}, {213, 'l'}, {214, 'l'}, {215, 'n'}, {216, 'n'}, {176, 'a'}, {178, 'a'},
}};

// Bytes a terminal could take as a control: C0, DEL, and C1 in an 8-bit set.
bool Printable(const std::string& bytes) {
  if (bytes.empty()) return false;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 32 || byte == 127) return false;
    if (bytes.size() == 1 && byte >= 0x80 && byte < 0xA0) return false;
  }
  return true;
}

// The terminal's own byte for a VT100 line-drawing character, from its pairs.
std::optional<char> TerminalLineCharacter(const LineDrawingSet& lines, char vt100) {
  for (std::size_t i = 0; i + 1 < lines.pairs.size(); i += 2) {
    if (lines.pairs[i] == vt100) {
      const auto byte = static_cast<unsigned char>(lines.pairs[i + 1]);
      if (byte > 32 && byte < 127) return lines.pairs[i + 1];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

char AsciiLookAlike(std::uint8_t code) {
  if (code < 32) return kLowLookAlikes[code];
  if (code == 127) return kHouseLookAlike;
  if (code < 128) return static_cast<char>(code);
  return kHighLookAlikes[code - 128];
}

CharsetGlyphs MakeCharsetGlyphs(const CharacterEncoding& encode, const LineDrawingSet& lines) {
  auto glyphs = std::make_shared<GlyphBytes>();
  AlternateGlyphs alternate;
  const bool hasLineDrawing = !lines.pairs.empty() && !lines.enter.empty() && !lines.leave.empty();
  for (int code = 0; code < 256; ++code) {
    std::string& bytes = (*glyphs)[code];
    const auto ch = static_cast<std::uint8_t>(code);
    if (code == 0 || (code >= 32 && code < 127)) {
      bytes = std::string(1, code == 0 ? ' ' : static_cast<char>(code));
      continue;
    }
    {
      if (const std::optional<std::string> own = encode(Cp437GraphicForm(ch)); own && Printable(*own)) {
        bytes = *own;
        continue;
      }
    }
    if (hasLineDrawing) {
      for (const LineDrawing& drawing : kLineDrawings) {
        if (drawing.code != code) continue;
        if (const std::optional<char> own = TerminalLineCharacter(lines, drawing.vt100)) {
          bytes = std::string(1, *own);
          alternate.codes.set(ch);
        }
        break;
      }
      if (alternate.codes.test(ch)) continue;
    }
    bytes = std::string(1, AsciiLookAlike(ch));
  }
  if (alternate.codes.any()) {
    alternate.enter = lines.enter;
    alternate.leave = lines.leave;
  }
  return {std::move(glyphs), std::move(alternate)};
}

}  // namespace tyx
