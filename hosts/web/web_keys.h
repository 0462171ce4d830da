#pragma once
// What a browser's key events mean to the program: the PC's key codes.
// A browser names every key twice: `key`, what the key means in the
// person's layout ("a", "é", "Enter", "F7", "Unidentified"), and `code`, the
// key's place on a US keyboard ("KeyA", "Pause"). Free of the browser, so it
// is tested natively.
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace tyx::web {

struct KeyDown {
  std::string key;
  std::string code;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool altGraph = false;  // AltGr, often reported together with Ctrl and Alt
  bool composing = false;  // part of an input method's composition
};

struct KeyAction {
  enum class Kind {
    Ignore,  // not the program's: the browser keeps it (shortcuts, text that comes by input events)
    Press,   // `presses` go to the keyboard
    Break,   // Ctrl-Break
  };
  Kind kind = Kind::Ignore;
  std::vector<KeyPress> presses;
  bool operator==(const KeyAction&) const = default;
  // The page takes the event (the browser does nothing more with it).
  bool Taken() const { return kind != Kind::Ignore; }
};

KeyAction MapKeyDown(const KeyDown& down);

// The characters of typed text that code page 437 lacks (an emoji, the
// euro sign, CJK), each once, in UTF-8: the program never sees them.
std::string Untypable(std::string_view utf8);

// The modifier bits the page's script sends with a key (page.js, modifiersOf).
enum KeyModifier : int { kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16, kComposing = 32 };

// A key as the page's script reports it: its two names and the modifier bits.
KeyDown KeyDownFrom(std::string key, std::string code, int modifiers);

// The Ctrl+letter shortcuts a browser keeps for itself: the page never sees
// them, so the program must need none of them.
inline constexpr char kBrowserKeptCtrlLetters[] = {'n', 't', 'w'};

}  // namespace tyx::web
