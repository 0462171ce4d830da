#include "hosts/web/web_keys.h"

#include <string_view>
#include <utility>

#include "machine/cp437.h"
#include "machine/pc_keys.h"

namespace tyx::web {

namespace {

// The browser's names of the PC's extended keys; the keypad reports the
// same names with Num Lock off.
struct ExtendedKeyName {
  std::string_view browserKey;
  std::string_view pcName;
};

constexpr ExtendedKeyName kExtendedKeyNames[] = {
    {"F1", "F1"},         {"F2", "F2"},           {"F3", "F3"},         {"F4", "F4"},
    {"F5", "F5"},         {"F6", "F6"},           {"F7", "F7"},         {"F8", "F8"},
    {"F9", "F9"},         {"F10", "F10"},         {"F11", "F11"},       {"F12", "F12"},
    {"ArrowUp", "Up"},    {"ArrowDown", "Down"},  {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
    {"Home", "Home"},     {"End", "End"},         {"PageUp", "PgUp"},   {"PageDown", "PgDn"},
    {"Insert", "Ins"},    {"Delete", "Del"},
};
static_assert([] {
  for (const ExtendedKeyName& entry : kExtendedKeyNames) {
    if (PcScanCode(entry.pcName) == 0) return false;
  }
  return true;
}(), "every name is in the PC key table");

KeyAction Press(KeyPress press) { return {KeyAction::Kind::Press, {press}}; }
KeyAction Ignore() { return {}; }
KeyAction Break() { return {KeyAction::Kind::Break, {}}; }

// The letter a to z of a key's place ("KeyQ" -> 'q'), or 0.
char LetterOfCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  return 0;
}

// The one character a key types, or U+0000 when it names no single character.
char32_t SingleCharacter(std::string_view key) {
  std::size_t position = 0;
  char32_t cp = 0;
  if (!DecodeUtf8(key, position, cp) || position != key.size()) return 0;
  return cp;
}

char32_t Lower(char32_t cp) { return cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp; }

KeyAction Typed(std::string_view text) {
  KeyAction action{KeyAction::Kind::Press, {}};
  for (const std::uint8_t code : TypedCodes(text)) action.presses.push_back(KeyPress::Plain(code));
  return action;
}

}  // namespace

std::string Untypable(std::string_view utf8) {
  std::string untypable;
  std::size_t position = 0;
  char32_t cp = 0;
  while (position < utf8.size()) {
    const std::size_t start = position;
    if (!DecodeUtf8(utf8, position, cp)) continue;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || UnicodeToCp437(cp)) continue;
    const std::string_view character = utf8.substr(start, position - start);
    if (untypable.find(character) == std::string::npos) untypable += character;
  }
  return untypable;
}

KeyDown KeyDownFrom(std::string key, std::string code, int modifiers) {
  KeyDown down;
  down.key = std::move(key);
  down.code = std::move(code);
  down.shift = modifiers & kShift;
  down.ctrl = modifiers & kCtrl;
  down.alt = modifiers & kAlt;
  down.meta = modifiers & kMeta;
  down.altGraph = modifiers & kAltGraph;
  down.composing = modifiers & kComposing;
  return down;
}

KeyAction MapKeyDown(const KeyDown& down) {
  // An input method is at work, or the key's meaning is not known yet (a
  // phone's keyboard, a dead key): its text comes with the input events.
  if (down.composing || down.key == "Unidentified" || down.key == "Process" || down.key == "Dead") return Ignore();
  // Ctrl+Break arrives as "Cancel" on some systems and as "Pause" on others.
  const bool breakKey = down.key == "Cancel" || down.key == "Pause" || down.code == "Pause" || down.key == "ScrollLock";
  const bool ctrl = down.ctrl && !down.altGraph;
  const bool alt = down.alt && !down.altGraph;
  if (breakKey) return ctrl ? Break() : Ignore();
  // The system's own shortcuts (Cmd on a Mac, the Windows key) stay its own.
  if (down.meta) return Ignore();

  if (down.key == "Enter") return ctrl || alt ? Ignore() : Press(KeyPress::Plain(kKeyEnter));
  if (down.key == "Escape") return Press(KeyPress::Plain(kKeyEscape));
  if (down.key == "Backspace") return ctrl || alt ? Ignore() : Press(KeyPress::Plain(kKeyBackspace));
  // Shift+Tab and Ctrl+Tab move the focus or the tab: the way out of the page.
  if (down.key == "Tab") return down.shift || ctrl || alt ? Ignore() : Press(KeyPress::Plain(kKeyTab));
  for (const ExtendedKeyName& entry : kExtendedKeyNames) {
    if (down.key == entry.browserKey) return ctrl || alt ? Ignore() : Press(KeyPress::Extended(PcScanCode(entry.pcName)));
  }

  const char32_t character = SingleCharacter(down.key);
  if (character == 0) return Ignore();  // Shift, Control, CapsLock and other keys without a character
  const char letter = LetterOfCode(down.code);
  if (ctrl) {
    if (letter == 0 || down.shift || alt) return Ignore();
    if (letter == 'c') return Break();
    // Ctrl+V pastes into the page; its code, 22, means nothing to the program.
    if (letter == 'v') return Ignore();
    return Press(KeyPress::Plain(CtrlCode(letter)));
  }
  // Alt with a letter is the PC's Alt-letter, unless it typed another
  // character (the Option key of a Mac): then it is that character.
  if (alt) {
    if (letter != 0 && Lower(character) == static_cast<char32_t>(letter)) {
      return Press(KeyPress::Extended(LetterScanCode(letter)));
    }
    if (letter == 0 && character < 0x80) return Ignore();
  }
  return Typed(down.key);
}

}  // namespace tyx::web
