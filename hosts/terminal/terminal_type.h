#pragma once
// The terminal type's description from the terminal database (terminfo,
// through ncurses' terminfo calls alone): its capabilities for the painter
// and the byte sequences its keys send, which the shared input decoder is
// taught. No curses type appears here.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host_shared/terminal/terminal_input_decoder.h"
#include "machine/machine.h"

namespace tyx {

class TerminalType {
 public:
  // Throws HostUnavailable when the database does not know `name`.
  explicit TerminalType(const std::string& name);
  ~TerminalType();
  TerminalType(const TerminalType&) = delete;
  TerminalType& operator=(const TerminalType&) = delete;

  // The string capability `name` ("" when it has none), and the boolean and
  // numeric ones (false, -1 when it has none).
  std::string StringCapability(const char* name) const;
  bool FlagCapability(const char* name) const;
  int NumberCapability(const char* name) const;

  // The keys the type lists, with the PC key each is: the cursor and
  // editing keys, F1-F12, Shift-Tab, the keypad's Enter and Backspace.
  KeySequences Keys() const;

 private:
  struct Entry;
  Entry* entry_;
};

// Raw terminal input through exactly the decoding the terminal host uses:
// the shared decoder taught the type's keys, reading `characterSet` (as
// iconv names it). For tests and fuzzing.
std::vector<TerminalEvent> DecodeTerminalInput(std::string_view bytes,
                                               const std::string& terminalName = "xterm-256color",
                                               const std::string& characterSet = "UTF-8");

// Teaches `decoder` the keys and reads typed characters in `characterSet`.
void PrepareDecoder(TerminalInputDecoder& decoder, const KeySequences& keys, const std::string& characterSet);
// The same, as a start-up's choice: the encoding and its reader.
InputEncoding EncodingOf(const std::string& characterSet, CharacterReader& reader);

}  // namespace tyx
