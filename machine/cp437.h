#pragma once
// Code page 437, the character set of the PC's text and graphics screens,
// and the UTF-8 conversions the hosts need to show it on modern systems.
//
// Every one of the 256 codes has a picture on a PC screen, even the codes
// that ASCII calls control characters: code 1 is a smiling face, 3 a heart,
// 127 a little house. Those pictures are the "graphic forms" below.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tyx {

// The Unicode character that code page 437 assigns to `code`. It equals the
// graphic form for every code but 0, which is the null character U+0000 here.
// Use this when a code stands for a character value, not for a picture.
char32_t Cp437ToUnicode(std::uint8_t code);

// What the screen shows for `code`, as a printable Unicode character: code 0
// is a blank (U+0020), codes 1..31 and 127 their symbols (smileys, card suits,
// arrows, the house), 32..126 ASCII, 128..255 the accented letters, box
// drawing, Greek and mathematical signs, with 255 a no-break space (U+00A0).
// Never a control character. Use this to draw or print cells.
char32_t Cp437GraphicForm(std::uint8_t code);

// The code whose graphic form is `cp`, and U+0000 -> 0. U+0020 gives 32 (not
// 0). Anything else, control characters included, has no code: callers that
// want to treat tabs, newlines and the like specially do so themselves.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);

// Appends `cp` to `out` in UTF-8. A surrogate or a value above U+10FFFF is
// written as the replacement character U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// Reads one UTF-8 encoded code point of `text` at `pos`. On success stores it
// in `cp`, moves `pos` past it and returns true. Returns false for malformed
// input (a stray continuation byte, an invalid lead byte, a truncated
// sequence, an overlong form, a surrogate, a value above U+10FFFF): then `cp`
// is U+FFFD and `pos` moves one byte on, so a loop always makes progress.
// At the end of `text` returns false and leaves `pos` where it is.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& cp);

// The graphic forms of a string of code page 437 bytes, in UTF-8 (code 0
// comes out as a space).
std::string Cp437ToUtf8(std::string_view cp437Bytes);

}  // namespace tyx
