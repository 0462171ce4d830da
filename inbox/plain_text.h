#pragma once
// Outside text (a note, a member's name, a reason) made fit to print on a
// terminal line: every character that could steer the terminal or change
// how the line reads (control characters, C1, line and paragraph
// separators, the bidirectional controls, a byte-order mark) and every byte
// that is not UTF-8 becomes "?". Printable text stays as it is.
#include <string>
#include <string_view>

namespace tyx::inbox {

std::string PlainText(std::string_view utf8);

// Whether a character is one of those: a control, a separator of lines or
// paragraphs, a bidirectional or other invisible format character.
bool SteersTheLine(char32_t character);

}  // namespace tyx::inbox
