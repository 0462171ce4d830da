// Frames of any cells, sizes and cursors through the plain ANSI painter, its
// bytes played on a model of a bulletin-board terminal that knows only what
// the dialect promises to use: cursor position and moves, erase, SGR 0, 1, 5,
// 30-37, 40-47, backspace, CR, and LF on the bottom row to scroll, with a
// black pen. After every paint the model must show the
// frame, all but the bottom-right cell, which is never written; the painter
// must never lean on where the cursor stands after the last column.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_shared/terminal/terminal_painter.h"

namespace {

struct ModelCell {
  std::uint8_t byte = ' ';
  int foreground = 7;  // 0-7
  bool bold = false;
  int background = 0;
  bool blink = false;
};

class ModelTerminal {
 public:
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    cells_.assign(static_cast<std::size_t>(columns) * rows, ModelCell{});
    column_ = row_ = 0;
    known_ = true;
  }

  void Play(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes[i]);
      if (byte == 0x1B) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') std::abort();
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9'))) ++end;
        if (end >= bytes.size()) std::abort();
        Sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (byte == '\b') {
        Need();
        if (column_ > 0) --column_;
      } else if (byte == '\r') {
        Need();
        column_ = 0;
      } else if (byte == '\n') {
        // Only to scroll, and with a black pen, so that the new row is black
        // whether the terminal erases in the pen's colour or its own.
        Need();
        if (row_ + 1 != rows_ || pen_.background != 0) std::abort();
        cells_.erase(cells_.begin(), cells_.begin() + columns_);
        cells_.resize(static_cast<std::size_t>(columns_) * rows_, ModelCell{});
      } else if (byte < 32 || byte == 127) {
        std::abort();  // no other control may reach the terminal
      } else {
        Need();
        ModelCell& cell = cells_[static_cast<std::size_t>(row_) * columns_ + column_];
        cell = pen_;
        cell.byte = byte;
        if (column_ + 1 == columns_) {
          if (row_ + 1 == rows_) std::abort();  // the bottom-right cell scrolls such a terminal
          known_ = false;  // wrapped or waiting to: terminals differ
        } else {
          ++column_;
        }
      }
    }
  }

  const ModelCell& At(int column, int row) const { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
  int Column() const { return column_; }
  int Row() const { return row_; }
  bool Known() const { return known_; }

 private:
  void Need() const {
    if (!known_) std::abort();
  }

  static std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (const char ch : text) {
      if (ch == ';') {
        numbers.push_back(any ? value : -1);
        value = 0;
        any = false;
      } else {
        value = value * 10 + (ch - '0');
        any = true;
      }
    }
    numbers.push_back(any ? value : -1);
    return numbers;
  }

  void Sequence(const std::string& parameters, char final) {
    const std::vector<int> n = Numbers(parameters);
    const int first = n[0] < 0 ? 1 : n[0];
    switch (final) {
      case 'H': {
        const int column = n.size() > 1 && n[1] >= 0 ? n[1] : 1;
        row_ = std::min(first, rows_) - 1;
        column_ = std::min(column, columns_) - 1;
        known_ = true;
        return;
      }
      case 'A':
        Need();
        row_ = std::max(0, row_ - first);
        return;
      case 'B':
        Need();
        row_ = std::min(rows_ - 1, row_ + first);
        return;
      case 'C':
        Need();
        column_ = std::min(columns_ - 1, column_ + first);
        return;
      case 'D':
        Need();
        column_ = std::max(0, column_ - first);
        return;
      case 'J':
        if (parameters != "2") std::abort();
        for (ModelCell& cell : cells_) cell = ModelCell{' ', pen_.foreground, pen_.bold, pen_.background, pen_.blink};
        return;
      case 'm':
        for (const int value : n) {
          if (value <= 0) {
            pen_ = ModelCell{};
          } else if (value == 1) {
            pen_.bold = true;
          } else if (value == 5) {
            pen_.blink = true;
          } else if (value >= 30 && value <= 37) {
            pen_.foreground = value - 30;
          } else if (value >= 40 && value <= 47) {
            pen_.background = value - 40;
          } else {
            std::abort();
          }
        }
        return;
      default:
        std::abort();
    }
  }

  int columns_ = 0;
  int rows_ = 0;
  std::vector<ModelCell> cells_;
  int column_ = 0;
  int row_ = 0;
  bool known_ = true;
  ModelCell pen_;
};

void CheckShows(const ModelTerminal& terminal, const tyx::CellGrid& frame, const tyx::GlyphBytes& glyphs) {
  for (int row = 0; row < frame.rows; ++row) {
    for (int column = 0; column < frame.columns; ++column) {
      if (row + 1 == frame.rows && column + 1 == frame.columns) continue;
      const tyx::TermCell& want = frame.At(column, row);
      const ModelCell& shown = terminal.At(column, row);
      if (shown.background != tyx::AnsiColour(want.background & 7)) std::abort();
      if (want.ch == ' ' || want.ch == 0) {
        if (shown.byte != ' ') std::abort();
        continue;
      }
      const std::uint8_t ansi = tyx::AnsiColour(want.foreground);
      if (shown.byte != static_cast<std::uint8_t>(glyphs[want.ch][0]) || shown.foreground != (ansi & 7) ||
          shown.bold != ((ansi & 8) != 0) || shown.blink != want.blink) {
        std::abort();
      }
    }
  }
  if (frame.cursor && (!terminal.Known() || terminal.Column() != frame.cursor->column ||
                       terminal.Row() != frame.cursor->row)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  const tyx::PainterOptions options = tyx::PlainAnsiOptions();
  tyx::TerminalPainter painter(options);
  ModelTerminal terminal;
  tyx::CellGrid frame;
  frame.Reset(1 + data[0] % 12, 1 + data[1] % 6);
  terminal.Resize(frame.columns, frame.rows);
  const auto paint = [&] {
    std::string out;
    painter.Paint(frame, out);
    terminal.Play(out);
    CheckShows(terminal, frame, *options.glyphs);
  };
  // Each four bytes: a cell, its code and colours, and what happens next.
  for (std::size_t at = 2; at + 4 <= size; at += 4) {
    const std::uint8_t index = data[at], code = data[at + 1], colours = data[at + 2], next = data[at + 3];
    const int cells = frame.columns * frame.rows;
    frame.At(index % cells % frame.columns, index % cells / frame.columns) =
        tyx::TermCell{code, static_cast<std::uint8_t>(colours & 0x0F), static_cast<std::uint8_t>((colours >> 4) & 7),
                      (colours & 0x80) != 0};
    if (next & 1) {
      if (next & 2) {
        frame.cursor = tyx::CellPosition{(next >> 4) % frame.columns, (next >> 2) % frame.rows};
      } else {
        frame.cursor.reset();
      }
      paint();
    }
    if ((next & 0xC1) == 0x40) {
      // The picture moves up, as a window that follows the cursor down does.
      const int shift = 1 + code % frame.rows;
      for (int row = 0; row < frame.rows; ++row) {
        for (int column = 0; column < frame.columns; ++column) {
          frame.At(column, row) = row + shift < frame.rows ? frame.At(column, row + shift) : tyx::TermCell{};
        }
      }
      paint();
    }
    if ((next & 0xC1) == 0xC0) {
      // A new picture, maybe of a new size: then the painter clears and
      // paints all again.
      tyx::CellGrid fresh;
      fresh.Reset(1 + code % 12, 1 + colours % 6);
      if (fresh.columns != frame.columns || fresh.rows != frame.rows) terminal.Resize(fresh.columns, fresh.rows);
      frame = fresh;
      paint();
    }
  }
  paint();
  return 0;
}
