#pragma once
// The key script that drives the headless host: UTF-8 text in which each
// character is one key press (its code page 437 code) and braced names stand
// for special keys, Ctrl-Break, waits and snapshots. Line breaks are ignored,
// so a script file can be laid out in lines.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace tyx {

struct ScriptToken {
  enum class Kind { Key, Break, Snap };
  Kind kind = Kind::Key;
  KeyPress key;          // for Key
  std::string snapName;  // for Snap
  // Set by a {Wait:MS} before the token: it happens MS ms of the program's
  // clock after the previous token, whether or not the program waits then.
  // Unset: the token is patient and happens when the program waits for a key
  // with none queued.
  std::optional<std::uint64_t> delayMs;
  bool operator==(const ScriptToken&) const = default;
};

// The longest key script taken, far above any real one (a whole
// questionnaire with the longest answers is under 2 KiB): a script is held
// in memory as tokens, so a huge or endless file is refused, not read.
inline constexpr std::size_t kKeyScriptMaxBytes = 1 << 20;

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws KeyScriptError naming what is wrong and where (character count from
// 1), with the script's bytes quoted safely; also for a script longer than
// kKeyScriptMaxBytes.
std::vector<ScriptToken> ParseKeyScript(std::string_view script);

// The scan code of an extended key name such as "F1" or "PgDn", if it is one.
std::optional<std::uint8_t> ExtendedKeyScanCode(std::string_view name);

}  // namespace tyx
