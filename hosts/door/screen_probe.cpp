#include "hosts/door/screen_probe.h"

#include <algorithm>

namespace tyx {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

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

TerminalCharset ScreenProbe::Charset(std::string_view terminalType) const {
  if (!askCharset_ || NamesCodePage437Terminal(terminalType)) return TerminalCharset::Cp437;
  // The character was written at the probe's row, column 1.
  if (!charsetColumn_ || charsetRow_ != kProbeRow) return TerminalCharset::Cp437;
  const int moved = *charsetColumn_ - 1;
  return moved == 1 || moved == 2 ? TerminalCharset::Utf8 : TerminalCharset::Cp437;
}

bool NamesCodePage437Terminal(std::string_view terminalType) {
  static constexpr std::string_view kNames[] = {"ansi", "ansi-bbs", "pcansi", "pc-ansi", "syncterm", "cp437", "ibmpc"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](std::string_view name) { return SameIgnoringCase(name, terminalType); });
}

}  // namespace tyx
