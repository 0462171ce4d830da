#pragma once
// Turns the bytes a terminal sends into PC key presses, with no terminal
// library and no clock of its own: the caller feeds bytes as they come and,
// when no byte came for its own short delay while Waiting(), calls
// Timeout(). A lone Esc is told from the start of an escape sequence that
// way, and a sequence cut short is dropped.
//
// Understood: the cursor and editing keys and F1-F12 in the forms xterm,
// VT220, the Linux console and SCO-ANSI (as bulletin-board terminals use)
// send them, with any modifiers ignored; Enter as CR, CR LF or CR NUL;
// Backspace as 8 or 127; Ctrl-C as Ctrl-Break; the terminal's report of
// its cursor position. Typed characters are code page 437 bytes, or UTF-8
// when asked, or any other set through a reader the host gives. A host may
// teach it the sequences its terminal type lists for keys (from the
// terminal's description), which win over the built-in forms. Sequences it
// does not know are dropped whole: none of their bytes ever becomes a key.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace tyx {

// How the terminal encodes typed characters.
enum class InputEncoding {
  Cp437,  // one byte a character, as the PC's code page
  Utf8,   // UTF-8; characters code page 437 lacks are dropped
  Other,  // another set, read by the CharacterReader; likewise
};

// Takes one byte of another character set and appends the characters it
// completes (none while a character is unfinished).
using CharacterReader = std::function<void(std::uint8_t byte, std::vector<char32_t>& out)>;

// Byte sequences a terminal sends for keys, as its description lists them.
using KeySequences = std::vector<std::pair<std::string, KeyPress>>;

struct TerminalEvent {
  enum class Kind {
    Key,             // a PC key press
    Break,           // Ctrl-Break
    CursorPosition,  // the answer to "where is the cursor?" (ESC [ 6 n)
  };
  Kind kind = Kind::Key;
  KeyPress key;    // for Key
  int row = 0;     // for CursorPosition, from 1
  int column = 0;  // for CursorPosition, from 1

  static TerminalEvent Press(KeyPress key) { return {Kind::Key, key, 0, 0}; }
  static TerminalEvent BreakKey() { return {Kind::Break, {}, 0, 0}; }
  static TerminalEvent Position(int row, int column) { return {Kind::CursorPosition, {}, row, column}; }
  bool operator==(const TerminalEvent&) const = default;
};

class TerminalInputDecoder {
 public:
  explicit TerminalInputDecoder(InputEncoding encoding = InputEncoding::Cp437) : encoding_(encoding) {}

  // How typed characters are read from now on; `reader` for Other.
  void SetEncoding(InputEncoding encoding, CharacterReader reader = {});

  // The terminal sends `sequence` (two bytes or more, starting with a
  // control byte) for `key`. Sequences the built-in forms already read as
  // that key are not kept.
  void Learn(std::string_view sequence, KeyPress key);

  // Appends what `bytes` complete. Bytes that may start a longer sequence
  // are held until the next Feed or Timeout.
  void Feed(std::string_view bytes, std::vector<TerminalEvent>& out);

  // No byte came for the caller's delay: a held lone Esc is the Esc key,
  // anything else held is dropped.
  void Timeout(std::vector<TerminalEvent>& out);

  // Bytes are held: the caller should call Timeout once its delay passes
  // without a byte.
  bool Waiting() const { return state_ != State::Ground || !held_.empty(); }

 private:
  enum class State {
    Ground,
    Escape,        // ESC
    Csi,           // ESC [ ...
    ConsoleF,      // ESC [ [  (the Linux console's F1-F5)
    Ss3,           // ESC O ...
    Utf8,          // inside a multi-byte character
  };

  struct Learned {
    std::string sequence;
    KeyPress key;
  };

  // One byte through the built-in forms.
  void Step(std::uint8_t byte, std::vector<TerminalEvent>& out);
  void Ground(std::uint8_t byte, std::vector<TerminalEvent>& out);
  // Learned sequences: whether one starts with `byte`, and how the held
  // bytes go on once no longer one can match (`final`: none will come).
  bool StartsLearned(std::uint8_t byte) const;
  void Hold(std::uint8_t byte, std::vector<TerminalEvent>& out);
  void ReleaseHeld(std::vector<TerminalEvent>& out);
  void FinishCsi(std::uint8_t final, std::vector<TerminalEvent>& out);
  void FinishSs3(std::uint8_t final, std::vector<TerminalEvent>& out);
  // Drops what is held and reads `byte` afresh (a control that cut a sequence short).
  void Restart(std::uint8_t byte, std::vector<TerminalEvent>& out);
  void Reset();

  InputEncoding encoding_;
  CharacterReader reader_;
  std::vector<char32_t> read_;          // what the reader completed
  std::vector<Learned> learned_;
  std::array<bool, 256> learnedFirst_{};  // the bytes a learned sequence starts with
  std::string held_;                    // the start of a learned sequence
  State state_ = State::Ground;
  bool afterCarriageReturn_ = false;  // a LF or NUL right after CR belongs to it
  std::string parameters_;            // of the sequence being read
  bool intermediate_ = false;         // an intermediate byte was read: no parameter may follow
  bool overlong_ = false;             // too long to be one we know; read on to its end
  std::string utf8_;                  // the bytes of a character being read
  std::size_t utf8Length_ = 0;
};

// Decodes a whole input at once, with a timeout after it (for tests and fuzzing).
std::vector<TerminalEvent> DecodeTerminalBytes(std::string_view bytes, InputEncoding encoding = InputEncoding::Cp437);

}  // namespace tyx
