#include "host_shared/terminal/terminal_painter.h"

#include <algorithm>
#include <array>

#include "machine/cp437.h"
#include "machine/palette.h"

namespace tyx {

namespace {

constexpr std::string_view kCsi = "\x1B[";
constexpr std::uint8_t kUnknown = 255;

bool Blank(std::uint8_t ch) { return ch == ' ' || ch == 0; }

// Two cells look alike: blanks only show their background.
bool LookAlike(const TermCell& a, const TermCell& b) {
  if (a.foreground == kUnknown || b.foreground == kUnknown) return false;
  if (Blank(a.ch) && Blank(b.ch)) return a.background == b.background;
  return a == b;
}

std::string Csi(int n, char final) {
  std::string out(kCsi);
  if (n != 1) out += std::to_string(n);
  out.push_back(final);
  return out;
}

std::string Position(int column, int row) {
  std::string out(kCsi);
  if (column != 0 || row != 0) {
    out += std::to_string(row + 1);
    if (column != 0) {  // in steps: GCC 12's -Wrestrict misreads ";" + std::string
      out += ';';
      out += std::to_string(column + 1);
    }
  }
  out.push_back('H');
  return out;
}

// Printable stand-ins for the codes a code page 437 terminal takes as
// controls (0-31), the nearest picture among the printable codes.
constexpr std::array<std::uint8_t, 32> kControlLookAlikes = {
    ' ',  'o',  'o',  '*',  '*',  '*',  '*',  0xF9,  // blank, faces, suits, bullet
    0xDB, 'o',  0xDB, 'o',  'o',  '*',  '*',  '*',   // inverse bullets, circles, gender, notes, sun
    '>',  '<',  0xB3, '!',  'P',  'S',  0xDC, 0xB3,  // pointers, arrows, pilcrow, section, bar
    '^',  'v',  '>',  '<',  0xC0, '-',  '^',  'v',   // arrows, right angle
};
constexpr std::uint8_t kHouseLookAlike = '^';  // code 127

std::string Rgb(std::uint32_t rgb) {
  return std::to_string((rgb >> 16) & 0xFF) + ";" + std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

}  // namespace

std::uint8_t AnsiColour(std::uint8_t paletteColour) {
  // The palette orders blue-green-red, the terminal red-green-blue.
  static constexpr std::array<std::uint8_t, 8> kByMeaning = {0, 4, 2, 6, 1, 5, 3, 7};
  return static_cast<std::uint8_t>(kByMeaning[paletteColour & 7] + (paletteColour & 8));
}

std::shared_ptr<const GlyphBytes> Utf8Glyphs() {
  static const auto glyphs = [] {
    auto table = std::make_shared<GlyphBytes>();
    for (int code = 0; code < 256; ++code) {
      AppendUtf8((*table)[code], Cp437GraphicForm(static_cast<std::uint8_t>(code)));
    }
    return table;
  }();
  return glyphs;
}

std::shared_ptr<const GlyphBytes> Cp437Glyphs() {
  static const auto glyphs = [] {
    auto table = std::make_shared<GlyphBytes>();
    for (int code = 0; code < 256; ++code) {
      std::uint8_t byte = static_cast<std::uint8_t>(code);
      if (code < 32) byte = kControlLookAlikes[code];
      if (code == 127) byte = kHouseLookAlike;
      (*table)[code] = std::string(1, static_cast<char>(byte));
    }
    return table;
  }();
  return glyphs;
}

PainterOptions PlainAnsiOptions(TerminalCharset charset) {
  PainterOptions options;
  options.dialect = PainterDialect::PlainAnsi;
  options.trueColour = false;
  options.brightByBold = true;
  options.backColourErase = true;
  options.hideCursor.clear();
  options.showCursor.clear();
  options.glyphs = charset == TerminalCharset::Utf8 ? Utf8Glyphs() : Cp437Glyphs();
  return options;
}

TerminalPainter::TerminalPainter(PainterOptions options) : options_(std::move(options)) {
  if (!options_.glyphs) options_.glyphs = Utf8Glyphs();
}

void TerminalPainter::Invalidate() {
  valid_ = false;
  cursorVisible_ = -1;
  alternateSet_ = -1;
}

void TerminalPainter::UseAlternateSet(bool alternate, std::string& out) {
  const AlternateGlyphs& set = options_.alternateGlyphs;
  if (set.codes.none() || alternateSet_ == (alternate ? 1 : 0)) return;
  out += alternate ? set.enter : set.leave;
  alternateSet_ = alternate ? 1 : 0;
}

void TerminalPainter::AppendForeground(std::uint8_t colour, std::vector<std::string>& parts) const {
  if (options_.trueColour) {
    parts.push_back("38;2;" + Rgb(kVgaPalette[colour & 15]));
    return;
  }
  const std::uint8_t ansi = AnsiColour(colour);
  if (ansi < 8) {
    parts.push_back(std::to_string(30 + ansi));
  } else if (options_.brightByBold) {
    parts.push_back(std::to_string(30 + ansi - 8));
  } else {
    parts.push_back(std::to_string(90 + ansi - 8));
  }
}

void TerminalPainter::AppendBackground(std::uint8_t colour, std::vector<std::string>& parts) const {
  if (options_.trueColour) {
    parts.push_back("48;2;" + Rgb(kVgaPalette[colour & 7]));
  } else {
    parts.push_back(std::to_string(40 + AnsiColour(colour & 7)));
  }
}

void TerminalPainter::AppendPen(const TermCell& cell, std::string& out) {
  // A blank shows only its background: keep the foreground and blink it has.
  const bool blank = Blank(cell.ch);
  Pen want{blank && penKnown_ ? pen_.foreground : cell.foreground, cell.background,
           blank && penKnown_ ? pen_.blink : cell.blink};
  std::vector<std::string> parts;
  // Plain ANSI has no "bold off" or "blink off": start again from a reset.
  const bool plain = options_.dialect == PainterDialect::PlainAnsi;
  const bool boldOff = options_.brightByBold && (pen_.foreground & 8) && !(want.foreground & 8);
  if (plain && penKnown_ && (boldOff || (pen_.blink && !want.blink))) penKnown_ = false;
  if (!penKnown_) {
    parts.push_back("0");
    if (options_.brightByBold && (want.foreground & 8)) parts.push_back("1");
    AppendForeground(want.foreground, parts);
    AppendBackground(want.background, parts);
    if (want.blink) parts.push_back("5");
  } else {
    const bool wasBold = options_.brightByBold && (pen_.foreground & 8);
    const bool bold = options_.brightByBold && (want.foreground & 8);
    if (bold != wasBold) parts.push_back(bold ? "1" : "22");
    if (want.foreground != pen_.foreground) AppendForeground(want.foreground, parts);
    if (want.background != pen_.background) AppendBackground(want.background, parts);
    if (want.blink != pen_.blink) parts.push_back(want.blink ? "5" : "25");
  }
  pen_ = want;
  penKnown_ = true;
  if (parts.empty()) return;
  out += kCsi;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back(';');
    out += parts[i];
  }
  out.push_back('m');
}

void TerminalPainter::AppendMove(int column, int row, std::string& out) {
  if (cursorKnown_ && cursor_.column == column && cursor_.row == row) return;
  std::string best = Position(column, row);
  if (cursorKnown_) {
    std::string relative;
    if (row != cursor_.row) relative = row > cursor_.row ? Csi(row - cursor_.row, 'B') : Csi(cursor_.row - row, 'A');
    if (column != cursor_.column) {
      std::string horizontal;
      if (column > cursor_.column) {
        horizontal = Csi(column - cursor_.column, 'C');
      } else {
        const int n = cursor_.column - column;
        horizontal = n <= 4 ? std::string(static_cast<std::size_t>(n), '\b') : Csi(n, 'D');
      }
      std::string viaReturn = "\r";
      if (column > 0) viaReturn += Csi(column, 'C');
      relative += viaReturn.size() < horizontal.size() ? viaReturn : horizontal;
    }
    if (relative.size() < best.size()) best = relative;
  }
  out += best;
  cursorKnown_ = true;
  cursor_ = CellPosition{column, row};
}

void TerminalPainter::Clear(int columns, int rows, std::string& out) {
  // With back colour erase the cleared screen is black; without, it has the
  // terminal's own background, and every cell is painted afterwards.
  penKnown_ = false;
  if (options_.backColourErase) {
    AppendPen(TermCell{' ', 7, 0, false}, out);
  } else {
    out += "\x1B[0m";
  }
  out += "\x1B[H\x1B[2J";
  cursorKnown_ = true;
  cursor_ = CellPosition{0, 0};
  penKnown_ = options_.backColourErase;
  pen_ = Pen{};
  shown_.Reset(columns, rows, options_.backColourErase ? TermCell{} : TermCell{' ', kUnknown, 0, false});
  valid_ = true;
}

void TerminalPainter::ScrollUpIfCheaper(const CellGrid& frame, std::string& out) {
  const int rows = frame.rows;
  const auto sameRow = [&](int frameRow, int shownRow) {
    for (int column = 0; column < frame.columns; ++column) {
      if (!LookAlike(frame.At(column, frameRow), shown_.At(column, shownRow))) return false;
    }
    return true;
  };
  // Rows that stay as they are; a scroll is only worth a look when many change.
  int unchanged = 0;
  for (int row = 0; row < rows; ++row) unchanged += sameRow(row, row) ? 1 : 0;
  if (rows - unchanged <= 2) return;
  int bestShift = 0;
  int bestKept = unchanged;
  for (int shift = 1; shift < rows; ++shift) {
    int kept = 0;
    for (int row = 0; row + shift < rows; ++row) kept += sameRow(row, row + shift) ? 1 : 0;
    // Each line feed costs a byte; each row kept saves a row's painting.
    if (kept > bestKept + 1) {
      bestKept = kept;
      bestShift = shift;
    }
  }
  if (bestShift == 0) return;

  // The rows that come in are blank in the pen's background, or in the
  // terminal's own (black) on terminals that do not erase in colour: with
  // a black pen they are black either way.
  AppendPen(TermCell{' ', 7, 0, false}, out);
  AppendMove(0, rows - 1, out);
  out.append(static_cast<std::size_t>(bestShift), '\n');
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < frame.columns; ++column) {
      shown_.At(column, row) = row + bestShift < rows ? shown_.At(column, row + bestShift) : TermCell{};
    }
  }
}

void TerminalPainter::Paint(const CellGrid& frame, std::string& out) {
  if (!frame.cursor && cursorVisible_ != 0) {
    out += options_.hideCursor;
    cursorVisible_ = 0;
  }
  if (!valid_ || frame.columns != shown_.columns || frame.rows != shown_.rows) {
    Clear(frame.columns, frame.rows, out);
  } else if (options_.dialect == PainterDialect::PlainAnsi) {
    ScrollUpIfCheaper(frame, out);
  }
  const bool lastCellScrolls = options_.dialect == PainterDialect::PlainAnsi;
  for (int row = 0; row < frame.rows; ++row) {
    for (int column = 0; column < frame.columns; ++column) {
      const TermCell& want = frame.At(column, row);
      TermCell& shown = shown_.At(column, row);
      if (LookAlike(want, shown)) continue;
      if (lastCellScrolls && column + 1 == frame.columns && row + 1 == frame.rows) continue;
      AppendMove(column, row, out);
      AppendPen(want, out);
      const bool blank = Blank(want.ch);
      UseAlternateSet(!blank && options_.alternateGlyphs.codes.test(want.ch), out);
      if (blank) {
        out.push_back(' ');
      } else {
        out += (*options_.glyphs)[want.ch];
      }
      shown = want;
      // After the last column the terminal waits to wrap: where the cursor
      // stands then differs between terminals.
      if (column + 1 < frame.columns) {
        ++cursor_.column;
      } else {
        cursorKnown_ = false;
      }
    }
  }
  // Between paints the terminal speaks its own set.
  UseAlternateSet(false, out);
  if (frame.cursor) {
    AppendMove(frame.cursor->column, frame.cursor->row, out);
    if (cursorVisible_ != 1) {
      out += options_.showCursor;
      cursorVisible_ = 1;
    }
  }
}

}  // namespace tyx
