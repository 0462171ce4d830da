#pragma once
// What the door asks the caller's terminal at the start, and what it makes
// of the answers: the screen's size and whether the terminal decodes UTF-8.
//
// The size: the cursor sent far down and right stops at the last row and
// column, and the terminal reports where that is (see CallerScreenSize in
// door_startup.h). The character set: at the start of the second row the
// door writes one character whose UTF-8 form is three bytes, none of them a
// control in any 8-bit character set (U+28FF), and asks again: a UTF-8
// terminal moves one column (two, should it draw the character wide), a
// code page 437 terminal three, one glyph a byte. What the terminal did
// wins over what it is called: a terminal type that names a bulletin-board
// terminal ("ansi", "syncterm") on a terminal that moved one column still
// gets UTF-8. A terminal that does not answer gets code page 437, as does
// an answer that makes no sense. Plain logic: the door sends the query, hands over the cursor
// reports as they come, and stops waiting when all are in or its timeout
// has passed.
#include <optional>
#include <string>
#include <string_view>

#include "host_shared/terminal/terminal_painter.h"

namespace tyx {

// What the door speaks to the caller: found out at the start (Auto), or as
// the board or sysop says.
enum class CharsetChoice { Auto, Cp437, Utf8 };

// The size question: the cursor far down and right, then where is it.
inline constexpr std::string_view kSizeQuery = "\x1B[255;255H\x1B[6n";
// The character set question: U+28FF (E2 A3 BF in UTF-8) at the start of
// the second row, then where is the cursor. Not on the first row: an answer
// there, ESC [ 1 ; n R, reads as a function key with modifiers.
inline constexpr int kProbeRow = 2;
inline constexpr std::string_view kCharsetQuery = "\x1B[2H\xE2\xA3\xBF\x1B[6n";

class ScreenProbe {
 public:
  ScreenProbe(bool askSize, bool askCharset) : askSize_(askSize), askCharset_(askCharset) {}

  // The bytes that ask, both questions at once (kSizeQuery, kCharsetQuery);
  // what the character set question draws is cleared by the first picture.
  std::string Query() const;
  // Takes a cursor position report (row and column from 1), in the order
  // the terminal sends them; reports beyond those asked for are ignored.
  void TakeCursorPosition(int row, int column);
  // Whether every answer asked for has come.
  bool Answered() const;

  // The character set to speak, from the answers.
  TerminalCharset Charset() const;

 private:
  bool askSize_;
  bool askCharset_;
  int answers_ = 0;
  std::optional<int> charsetRow_;
  std::optional<int> charsetColumn_;
};

}  // namespace tyx
