#pragma once
// Keys from a terminal: the curses key decoder turns the terminal's escape
// sequences into keys, the terminal's character set (UTF-8 or another)
// turns the other bytes into characters, and a fixed table turns both into
// PC key presses. No curses type appears here, so the table is tested
// without a terminal.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_charset.h"
#include "machine/machine.h"

namespace tyx {

struct TerminalInput {
  enum class Kind { Key, Break, Resize };
  Kind kind = Kind::Key;
  KeyPress key;  // for Key
  static TerminalInput Press(KeyPress key) { return {Kind::Key, key}; }
  bool operator==(const TerminalInput&) const = default;
};

// What one thing the decoder delivered means: a curses key number when
// `functionKey`, else a Unicode character. Nothing for keys the PC has no
// code for.
std::optional<TerminalInput> TranslateTerminalKey(bool functionKey, std::uint32_t value);

// Reads a terminal's input descriptor (not owned, not closed) through the
// curses key decoder, as the terminal type `terminalName` describes its
// keys, and characters in `characterSet` (as iconv names it). The decoder
// writes nothing anywhere: the terminal's output and modes are the caller's.
class TerminalKeyReader {
 public:
  // Throws HostUnavailable when the terminal type or the set is unknown.
  TerminalKeyReader(int inputFd, const std::string& terminalName, const std::string& characterSet = "UTF-8");
  ~TerminalKeyReader();
  TerminalKeyReader(const TerminalKeyReader&) = delete;
  TerminalKeyReader& operator=(const TerminalKeyReader&) = delete;

  // Appends every key that can be read now without waiting, except for the
  // short wait that tells a lone Esc from the start of an escape sequence.
  void ReadAvailable(std::vector<TerminalInput>& out);

  // The terminal type's string capability `name` ("" when it has none),
  // and its boolean and numeric ones (false, -1 when it has none).
  std::string StringCapability(const char* name) const;
  bool FlagCapability(const char* name) const;
  int NumberCapability(const char* name) const;

 private:
  struct Curses;
  std::unique_ptr<Curses> curses_;
  CharacterDecoder characters_;
  std::vector<char32_t> decoded_;
};

// Feeds raw terminal input bytes through exactly the decoding the terminal
// host uses and returns what comes out. For tests and fuzzing.
std::vector<TerminalInput> DecodeTerminalInput(std::string_view bytes,
                                               const std::string& terminalName = "xterm-256color",
                                               const std::string& characterSet = "UTF-8");

}  // namespace tyx
