#pragma once
// The PC keyboard's extended keys (function and cursor keys) by name, with
// the scan code each delivers after its 0. Every host that turns a key of
// its own into a PC key press uses this one table.
#include <array>
#include <cstdint>
#include <string_view>

namespace tyx {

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

// The scan code of the key named exactly `name` (as in the table); 0 when none.
constexpr std::uint8_t PcScanCode(std::string_view name) {
  for (const PcExtendedKey& key : kPcExtendedKeys) {
    if (key.name == name) return key.scanCode;
  }
  return 0;
}

}  // namespace tyx
