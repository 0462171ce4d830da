/*
 * Plays a byte stream into a grid of cells and reads its rows back as code page 437 codes. Feed
 * takes the bytes one by one, giving characters to Put and finished control sequences to Sequence;
 * both work on one shared cursor and cell vector, which LineFeed scrolls. The parser's state, the
 * open sequence and a half-read character outlive the call, so a stream may be cut at any byte
 * between calls to Feed.
 */
#include "tests/conformance/terminal_model.h"

#include <algorithm>
#include <cstdlib>

#include "machine/cp437.h"

namespace tyx::testing {

TerminalModel::TerminalModel(int columns, int rows, bool utf8)
    : columns_(columns), rows_(rows), utf8_(utf8), cells_(static_cast<std::size_t>(columns * rows), U' ') {}

// Fields count from 0: in "5;10", index 1 gives 10. An empty field, or one past the last, gives
// `otherwise`.
int TerminalModel::Parameter(const std::string& parameters, std::size_t index, int otherwise) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = parameters.find(';', start);
    if (start == std::string::npos) return otherwise;
    ++start;
  }
  const std::string field = parameters.substr(start, parameters.find(';', start) - start);
  return field.empty() ? otherwise : std::atoi(field.c_str());
}

void TerminalModel::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // The top row rotates to the bottom and is blanked there, so the others move up one and the
  // cursor stays on the last row.
  std::rotate(cells_.begin(), cells_.begin() + columns_, cells_.end());
  std::fill(cells_.end() - columns_, cells_.end(), U' ');
}

void TerminalModel::Put(char32_t character) {
  // A character in the last column only marks a wrap, which the next character carries out. With
  // 80 columns, 80 characters and then "\r\n" thus move down one row, not two.
  if (wrapPending_) {
    column_ = 0;
    LineFeed();
    wrapPending_ = false;
  }
  cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = character;
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    wrapPending_ = true;
  }
}

void TerminalModel::Sequence(char final, const std::string& parameters) {
  if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>')) return;  // private modes
  const auto clampCursor = [this] {
    column_ = std::clamp(column_, 0, columns_ - 1);
    row_ = std::clamp(row_, 0, rows_ - 1);
    wrapPending_ = false;
  };
  const auto erase = [this](int from, int to) {
    std::fill(cells_.begin() + from, cells_.begin() + to, U' ');
  };
  const int here = row_ * columns_ + column_;
  switch (final) {
    case 'H':
    case 'f':
      row_ = Parameter(parameters, 0, 1) - 1;
      column_ = Parameter(parameters, 1, 1) - 1;
      break;
    case 'A':
      row_ -= Parameter(parameters, 0, 1);
      break;
    case 'B':
      row_ += Parameter(parameters, 0, 1);
      break;
    case 'C':
      column_ += Parameter(parameters, 0, 1);
      break;
    case 'D':
      column_ -= Parameter(parameters, 0, 1);
      break;
    case 'G':
      column_ = Parameter(parameters, 0, 1) - 1;
      break;
    case 'd':
      row_ = Parameter(parameters, 0, 1) - 1;
      break;
    case 'J': {
      const int mode = Parameter(parameters, 0, 0);
      // Ends are exclusive, so mode 1 adds one to take in the cursor's own cell. Erasing returns
      // before the clamp and leaves cursor and pending wrap alone.
      erase(mode == 0 ? here : 0, mode == 1 ? here + 1 : columns_ * rows_);
      return;
    }
    case 'K': {
      const int mode = Parameter(parameters, 0, 0);
      const int start = row_ * columns_;
      erase(mode == 0 ? here : start, mode == 1 ? here + 1 : start + columns_);
      return;
    }
    case 'X':
      // The count stops at the row's end: at column 78 of 80, a count of 5 clears two cells.
      erase(here, std::min(here + Parameter(parameters, 0, 1), (row_ + 1) * columns_));
      return;
    default:
      return;  // colours and the rest
  }
  // Moves may overshoot; the clamp keeps Put's index inside the grid.
  clampCursor();
}

void TerminalModel::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Escape:
        if (c == '[') {
          state_ = State::Csi;
          sequence_.clear();
        } else if (c == ']' || c == 'P' || c == '_') {
          state_ = State::String;
        } else if (c == '(' || c == ')') {
          // a character set: its one byte follows; taken as text's here
          state_ = State::Text;
        } else {
          state_ = State::Text;
        }
        continue;
      case State::Csi:
        if (byte >= 0x40 && byte <= 0x7e) {
          Sequence(c, sequence_);
          state_ = State::Text;
        } else {
          sequence_.push_back(c);
        }
        continue;
      case State::String:
        if (c == '\a' || c == '\\') state_ = State::Text;
        continue;
      case State::Text:
        break;
    }
    if (byte == 0x1b) {
      state_ = State::Escape;
      pending_.clear();
      continue;
    }
    if (byte < 0x20) {
      if (c == '\r') {
        column_ = 0;
        wrapPending_ = false;
      } else if (c == '\n') {
        LineFeed();
        wrapPending_ = false;
      } else if (c == '\b') {
        column_ = std::max(0, column_ - 1);
        wrapPending_ = false;
      }
      continue;
    }
    if (!utf8_) {
      Put(Cp437GraphicForm(byte));
      continue;
    }
    pending_.push_back(c);
    std::size_t at = 0;
    char32_t character = 0;
    if (DecodeUtf8(pending_, at, character)) {
      Put(character);
      pending_.clear();
    } else if (pending_.size() >= 4 || (static_cast<unsigned char>(pending_[0]) & 0xC0) == 0x80) {
      // A byte 10xxxxxx cannot begin a character and none is longer than four bytes, so waiting
      // for more would not help.
      Put(U'\uFFFD');
      pending_.clear();
    }
  }
}

std::string TerminalModel::Row(int row) const {
  std::string codes;
  for (int column = 0; column < columns_; ++column) {
    const char32_t character = cells_[static_cast<std::size_t>(row * columns_ + column)];
    const std::optional<std::uint8_t> code = UnicodeToCp437(character);
    codes.push_back(code ? static_cast<char>(*code) : '?');
  }
  return codes;
}

}  // namespace tyx::testing
