// The plain ANSI dialect for a caller whose terminal decodes UTF-8: the
// same sequences as for code page 437, each glyph the character the
// terminal host draws, no byte a control, never the bottom-right cell.
#include <gtest/gtest.h>

#include <string>

#include "host_shared/terminal/terminal_painter.h"
#include "machine/cp437.h"

namespace tyx::testing {
namespace {

// A frame with every code in it, in many colours, bright and blinking ones
// among them; the codes from `first` on, wrapping.
CellGrid EveryCode(int first) {
  CellGrid frame;
  frame.Reset(80, 25);
  for (int i = 0; i < 80 * 25; ++i) {
    const auto code = static_cast<std::uint8_t>((first + i) % 256);
    frame.cells[static_cast<std::size_t>(i)] =
        TermCell{code, static_cast<std::uint8_t>(i / 7 % 16), static_cast<std::uint8_t>(i / 11 % 8), i % 13 == 0};
  }
  frame.cursor = CellPosition{5, 3};
  return frame;
}

// The painter's bytes with every glyph byte (all bytes but its sequences
// and cursor moves) given as the glyph's UTF-8 form.
std::string GlyphsInUtf8(const std::string& cp437) {
  std::string out;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char ch = cp437[i];
    if (ch == '\x1B') {
      const std::size_t end = cp437.find_first_of("ABCDHJKm", i);
      out += cp437.substr(i, end + 1 - i);
      i = end;
    } else if (ch == '\b' || ch == '\r' || ch == '\n') {
      out.push_back(ch);
    } else {
      out += (*Utf8Glyphs())[static_cast<std::uint8_t>(ch)];
    }
  }
  return out;
}

TEST(PlainAnsiUtf8, TheSameSequencesWithEachGlyphInUtf8) {
  // From 32 on, away from the codes the code page 437 dialect replaces by
  // look-alikes; then a second frame over the first, so moves and colour
  // changes between frames are compared too.
  TerminalPainter cp437(PlainAnsiOptions(TerminalCharset::Cp437));
  TerminalPainter utf8(PlainAnsiOptions(TerminalCharset::Utf8));
  for (const int first : {128, 200}) {
    CellGrid frame = EveryCode(first);
    for (TermCell& cell : frame.cells) {
      if (cell.ch < 32 || cell.ch == 127) cell.ch = 'x';
    }
    std::string cp437Bytes;
    std::string utf8Bytes;
    cp437.Paint(frame, cp437Bytes);
    utf8.Paint(frame, utf8Bytes);
    EXPECT_EQ(utf8Bytes, GlyphsInUtf8(cp437Bytes));
  }
}

TEST(PlainAnsiUtf8, NoControlByteNoBrightColourNoPrivateModeNoBottomRightCell) {
  TerminalPainter painter(PlainAnsiOptions(TerminalCharset::Utf8));
  std::string out;
  painter.Paint(EveryCode(0), out);
  EXPECT_EQ(out.find("\x1B[?"), std::string::npos);
  for (std::size_t at = out.find("\x1B["); at != std::string::npos; at = out.find("\x1B[", at + 1)) {
    const std::size_t end = out.find_first_of("ABCDHJKm", at);
    const std::string sequence = out.substr(at + 2, end - at - 2);
    if (out[end] != 'm') continue;
    std::size_t from = 0;
    while (from <= sequence.size()) {
      const std::size_t comma = std::min(sequence.find(';', from), sequence.size());
      const std::string number = sequence.substr(from, comma - from);
      EXPECT_FALSE(number.size() == 2 && number[0] == '9') << sequence;
      from = comma + 1;
    }
  }
  // Codes 0-31 and 127 are their pictures: the only controls are ESC, BS, CR and LF.
  std::string glyphs;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(out[i]);
    if (byte == 0x1B) {
      i = out.find_first_of("ABCDHJKm", i);
      continue;
    }
    EXPECT_TRUE(byte >= 0x20 || byte == '\b' || byte == '\r' || byte == '\n') << static_cast<int>(byte);
    EXPECT_NE(byte, 0x7F);
    if (byte >= 0x20) glyphs.push_back(out[i]);
  }
  // Every cell but the bottom-right one, as the terminal host draws it.
  const CellGrid frame = EveryCode(0);
  std::string expected;
  for (std::size_t i = 0; i + 1 < frame.cells.size(); ++i) {
    const std::uint8_t code = frame.cells[i].ch;
    const bool blank = code == 0 || code == ' ';
    if (blank && frame.cells[i].background == 0) continue;  // the cleared screen shows it already
    expected += blank ? std::string(" ") : (*Utf8Glyphs())[code];
  }
  EXPECT_EQ(glyphs, expected);
}

}  // namespace
}  // namespace tyx::testing
