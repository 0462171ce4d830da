/*
 * Builds the questions for the terminal and sorts its reports by arrival alone: the size answer
 * comes first if it was asked for, then the character set answer.
 */
#include "hosts/door/screen_probe.h"

namespace tyx {

std::string ScreenProbe::Query() const {
  std::string out;
  if (askSize_) out += kSizeQuery;
  if (askCharset_) out += kCharsetQuery;
  return out;
}

void ScreenProbe::TakeCursorPosition(int row, int column) {
  const int index = answers_++;
  if (askSize_ && index == 0) return;  // the size: the door's to judge
  if (askCharset_ && index == (askSize_ ? 1 : 0)) {
    charsetRow_ = row;
    charsetColumn_ = column;
  }
}

bool ScreenProbe::Answered() const { return answers_ >= (askSize_ ? 1 : 0) + (askCharset_ ? 1 : 0); }

TerminalCharset ScreenProbe::Charset() const {
  if (!askCharset_) return TerminalCharset::Cp437;
  // The character was written at the probe's row, column 1.
  if (!charsetColumn_ || charsetRow_ != kProbeRow) return TerminalCharset::Cp437;
  // A report of column 2 means one column moved and gives UTF-8; column 4 means three and gives
  // code page 437.
  const int moved = *charsetColumn_ - 1;
  return moved == 1 || moved == 2 ? TerminalCharset::Utf8 : TerminalCharset::Cp437;
}

}  // namespace tyx
