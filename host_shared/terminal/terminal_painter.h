#pragma once
// Turns a grid of cells into the bytes that make a terminal show it, sending
// only the cells that differ from what the terminal already shows, with the
// cheapest cursor moves and colour changes. Plain logic: it only appends to
// a string; the terminal host writes that string out.
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host_shared/terminal/terminal_picture.h"

namespace tyx {

// The terminal's colour number (0-15, by meaning: 1 red, 4 blue) for a
// palette colour number (0-15: 1 blue, 4 red).
std::uint8_t AnsiColour(std::uint8_t paletteColour);

// How the terminal is spoken to.
enum class PainterDialect {
  // Today's terminals: UTF-8 or the locale's characters, 24-bit or bright
  // colours (90-97), the cursor hidden and shown as terminfo says.
  Terminfo,
  // Bulletin-board terminals: code page 437 bytes and only the sequences
  // they all know (cursor position and moves, erase, SGR 0, 1, 5, 30-37 and
  // 40-47): bright foregrounds are bold, a colour or blink turned off is a
  // reset, no private modes. The bottom-right cell is never written, since
  // writing it scrolls such a terminal; a line feed on the bottom row
  // scrolls it on purpose when the picture has moved up.
  PlainAnsi,
};

// The bytes that show each code page 437 code on the terminal.
using GlyphBytes = std::array<std::string, 256>;

// Each code's graphic form in UTF-8 (code 0 a blank).
std::shared_ptr<const GlyphBytes> Utf8Glyphs();
// Each code as its own byte, for a code page 437 terminal; the codes that
// such terminals take as controls (0-31, 127) are sent as a printable
// look-alike, so what the program shows can never steer the terminal.
std::shared_ptr<const GlyphBytes> Cp437Glyphs();

// Codes whose glyph bytes are characters of the terminal's alternate
// (line-drawing) character set, and the bytes that switch to that set and
// back. Empty for a terminal whose own set has every glyph.
struct AlternateGlyphs {
  std::bitset<256> codes;
  std::string enter;
  std::string leave;
};

struct PainterOptions {
  PainterDialect dialect = PainterDialect::Terminfo;
  bool trueColour = false;       // exact palette colours as 24-bit values
  bool brightByBold = false;     // a terminal with 8 colours shows bright ones bold
  bool backColourErase = true;   // clearing paints the current background
  std::string hideCursor = "\x1B[?25l";
  std::string showCursor = "\x1B[?25h";
  std::shared_ptr<const GlyphBytes> glyphs = Utf8Glyphs();
  AlternateGlyphs alternateGlyphs;  // the Terminfo dialect only
};

// The character set a plain ANSI terminal decodes.
enum class TerminalCharset { Cp437, Utf8 };

// The options of the plain ANSI dialect: code page 437 bytes, or for a
// terminal that decodes UTF-8 the characters the terminal host draws in
// UTF-8 (Utf8Glyphs); the same sequences either way.
PainterOptions PlainAnsiOptions(TerminalCharset charset = TerminalCharset::Cp437);

class TerminalPainter {
 public:
  explicit TerminalPainter(PainterOptions options = {});

  // Appends the bytes that turn what the terminal shows into `frame`. The
  // first call, a call after Invalidate() and a call with another size
  // clear the terminal first.
  void Paint(const CellGrid& frame, std::string& out);
  // What the terminal shows and its modes are unknown (resized, resumed):
  // clear and paint everything, and set the cursor's visibility, next time.
  void Invalidate();

  // The colour change from the pen the terminal has to `cell`'s colours
  // (exposed for tests).
  void AppendPen(const TermCell& cell, std::string& out);
  // The cheapest way from the cursor's place to (column, row), from 0.
  void AppendMove(int column, int row, std::string& out);

 private:
  struct Pen {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool blink = false;
  };
  void Clear(int columns, int rows, std::string& out);
  // Plain ANSI: when the new frame is what the terminal shows moved up by
  // some rows (a window that follows the cursor down), line feeds on the
  // bottom row scroll it there for far fewer bytes than painting it anew.
  void ScrollUpIfCheaper(const CellGrid& frame, std::string& out);
  void AppendForeground(std::uint8_t colour, std::vector<std::string>& parts) const;
  void AppendBackground(std::uint8_t colour, std::vector<std::string>& parts) const;
  // Switches to the alternate character set or back, when it must.
  void UseAlternateSet(bool alternate, std::string& out);

  PainterOptions options_;
  CellGrid shown_;         // what the terminal shows; foreground 255 = unknown
  bool valid_ = false;
  bool penKnown_ = false;
  Pen pen_;
  bool cursorKnown_ = false;
  CellPosition cursor_;
  int cursorVisible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int alternateSet_ = -1;   // -1 unknown, 0 the terminal's own set, 1 the alternate one
};

}  // namespace tyx
