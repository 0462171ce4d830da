#pragma once
// A terminal the byte hosts' output is played into, as far as a test that
// compares screens needs: characters in UTF-8 or code page 437 at a cursor
// that the painter's sequences move (positions, moves, carriage return,
// backspace, line feed with scrolling, the pending wrap after the last
// column), erasing, and every other sequence passed over. Colours are not
// kept: the painters' tests hold those.
#include <string>
#include <string_view>
#include <vector>

namespace tyx::testing {

class TerminalModel {
 public:
  TerminalModel(int columns, int rows, bool utf8);
  void Feed(std::string_view bytes);
  // The row as code page 437 codes: each character's code, "?" for one the
  // code page lacks.
  std::string Row(int row) const;
  int Rows() const { return rows_; }

 private:
  void Put(char32_t character);
  void LineFeed();
  void Sequence(char final, const std::string& parameters);
  int Parameter(const std::string& parameters, std::size_t index, int otherwise) const;

  int columns_;
  int rows_;
  bool utf8_;
  std::vector<char32_t> cells_;
  int column_ = 0;
  int row_ = 0;
  bool wrapPending_ = false;
  enum class State { Text, Escape, Csi, String } state_ = State::Text;
  std::string sequence_;
  std::string pending_;  // the bytes of a UTF-8 character so far
};

}  // namespace tyx::testing
