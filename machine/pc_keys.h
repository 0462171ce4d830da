#pragma once
// The PC keyboard as the program reads it: the plain keys with names and
// the codes they give, the extended keys (function and cursor keys) with the
// scan code each delivers after its 0, and what typed text becomes. Every
// host that turns a key of its own into a PC key press, and the console's
// line editor, use these tables.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tyx {

// The plain keys that have names.
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEscape = 27;

struct PcPlainKey {
  std::string_view name;
  std::uint8_t code;
};

inline constexpr std::array<PcPlainKey, 4> kPcPlainKeys = {{
    {"Enter", kKeyEnter}, {"Esc", kKeyEscape}, {"Backspace", kKeyBackspace}, {"Tab", kKeyTab},
}};

// Ctrl with a letter gives the letter's place in the alphabet: Ctrl+A 1 ... Ctrl+Z 26.
constexpr std::uint8_t CtrlCode(char letter) {
  const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  return upper >= 'A' && upper <= 'Z' ? static_cast<std::uint8_t>(upper - 'A' + 1) : 0;
}

struct PcExtendedKey {
  std::string_view name;
  std::uint8_t scanCode;
};

inline constexpr std::array<PcExtendedKey, 22> kPcExtendedKeys = {{
    {"F1", 59},   {"F2", 60},    {"F3", 61},    {"F4", 62},     {"F5", 63},    {"F6", 64},
    {"F7", 65},   {"F8", 66},    {"F9", 67},    {"F10", 68},    {"F11", 133},  {"F12", 134},
    {"Up", 72},   {"Down", 80},  {"Left", 75},  {"Right", 77},  {"Home", 71},  {"End", 79},
    {"PgUp", 73}, {"PgDn", 81},  {"Ins", 82},   {"Del", 83},
}};

// Shift+Tab is an extended key too.
inline constexpr std::uint8_t kShiftTabScanCode = 15;

// The scan code of the key named exactly `name` (as in the table); 0 when none.
constexpr std::uint8_t PcScanCode(std::string_view name) {
  for (const PcExtendedKey& key : kPcExtendedKeys) {
    if (key.name == name) return key.scanCode;
  }
  return 0;
}

// The PC scan code of a letter key, as Alt+letter delivers it ('q' -> 16);
// 0 for anything but a to z.
std::uint8_t LetterScanCode(char letter);

// The code page 437 codes of typed text (UTF-8), one key press each;
// characters that have no code, control characters and malformed bytes are
// left out.
std::vector<std::uint8_t> TypedCodes(std::string_view utf8);

}  // namespace tyx
