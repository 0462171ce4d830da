#include "hosts/window/window_keys.h"

#include <string_view>

#include "machine/cp437.h"
#include "machine/pc_keys.h"

namespace tyx::window {

namespace {

// The PC's extended key each key is, by its name in the PC key table; the
// keypad's keys with Num Lock off are the cursor keys.
struct ExtendedKeyName {
  Key key;
  std::string_view pcName;
};

// Several keys may share a PC name, but each key stands here once, since the lookup stops at the
// first match.
constexpr ExtendedKeyName kExtendedKeyNames[] = {
    {Key::F1, "F1"},   {Key::F2, "F2"},   {Key::F3, "F3"},   {Key::F4, "F4"},
    {Key::F5, "F5"},   {Key::F6, "F6"},   {Key::F7, "F7"},   {Key::F8, "F8"},
    {Key::F9, "F9"},   {Key::F10, "F10"}, {Key::F11, "F11"}, {Key::F12, "F12"},
    {Key::Home, "Home"},     {Key::Keypad7, "Home"},
    {Key::Up, "Up"},         {Key::Keypad8, "Up"},
    {Key::PageUp, "PgUp"},   {Key::Keypad9, "PgUp"},
    {Key::Left, "Left"},     {Key::Keypad4, "Left"},
    {Key::Right, "Right"},   {Key::Keypad6, "Right"},
    {Key::End, "End"},       {Key::Keypad1, "End"},
    {Key::Down, "Down"},     {Key::Keypad2, "Down"},
    {Key::PageDown, "PgDn"}, {Key::Keypad3, "PgDn"},
    {Key::Insert, "Ins"},    {Key::Keypad0, "Ins"},
    {Key::Delete, "Del"},    {Key::KeypadPeriod, "Del"},
};
// A misspelt name would give scan code 0, which MapKeyDown takes for a key without an extended
// code, and the key would silently do nothing.
static_assert([] {
  for (const ExtendedKeyName& entry : kExtendedKeyNames) {
    if (PcScanCode(entry.pcName) == 0) return false;
  }
  return true;
}(), "every name is in the PC key table");

// The PC's scan code of an extended key, as the second code after 0; 0 for
// any other key.
std::uint8_t ExtendedScanCode(Key key) {
  for (const ExtendedKeyName& entry : kExtendedKeyNames) {
    if (entry.key == key) return PcScanCode(entry.pcName);
  }
  return 0;
}

// Relies on Keypad0 to Keypad9 standing in a row in Key.
bool IsKeypadDigitOrPeriod(Key key) {
  return (key >= Key::Keypad0 && key <= Key::Keypad9) || key == Key::KeypadPeriod;
}

KeyAction Press(KeyPress press, StrokeText text) { return {KeyAction::Kind::Press, press, text}; }
KeyAction Nothing(StrokeText text) { return {KeyAction::Kind::None, {}, text}; }

}  // namespace

KeyAction MapKeyDown(const KeyDown& down) {
  const Modifiers& m = down.modifiers;
  // AltGr, however it is reported, types characters; it is never Ctrl+Alt.
  const bool altGr = m.altGr || (m.leftCtrl && m.rightAlt);
  const bool ctrl = !altGr && (m.leftCtrl || m.rightCtrl);
  const bool alt = !altGr && (m.leftAlt || m.rightAlt);
  const StrokeText text = ctrl ? StrokeText::Dropped : alt ? StrokeText::Decides : StrokeText::Typed;

  switch (down.key) {
    case Key::Enter:
    case Key::KeypadEnter:
      if (alt && !ctrl) {
        if (down.repeat) return Nothing(StrokeText::Dropped);
        return {KeyAction::Kind::ToggleFullscreen, {}, StrokeText::Dropped};
      }
      return Press(KeyPress::Plain(kKeyEnter), text);
    case Key::Escape:
      return Press(KeyPress::Plain(kKeyEscape), text);
    case Key::Backspace:
      return Press(KeyPress::Plain(kKeyBackspace), text);
    case Key::Tab:
      return Press(m.shift ? KeyPress::Extended(kShiftTabScanCode) : KeyPress::Plain(kKeyTab), text);
    case Key::Pause:
    case Key::ScrollLock:
      if (ctrl) return {KeyAction::Kind::Break, {}, StrokeText::Dropped};
      return Nothing(text);
    case Key::Letter:
      if (down.letter < 'a' || down.letter > 'z') return Nothing(text);
      if (ctrl) {
        if (down.letter == 'c') return {KeyAction::Kind::Break, {}, StrokeText::Dropped};
        // As in a terminal, where Ctrl+V is the program's own.
        if (down.letter == 'v' && m.shift && !alt) return {KeyAction::Kind::PasteClipboard, {}, StrokeText::Dropped};
        return Press(KeyPress::Plain(CtrlCode(down.letter)), text);
      }
      if (alt) return Press(KeyPress::Extended(LetterScanCode(down.letter)), text);
      return Nothing(text);  // its text is the key
    case Key::Other:
      return Nothing(text);
    default:
      break;
  }
  if (down.key == Key::Insert && m.shift && !ctrl && !alt) {
    return {KeyAction::Kind::PasteSelection, {}, StrokeText::Dropped};
  }
  // With Num Lock on the keypad types its digits as text.
  if (IsKeypadDigitOrPeriod(down.key) && m.numLock && !alt && !ctrl) return Nothing(StrokeText::Typed);
  const std::uint8_t scan = ExtendedScanCode(down.key);
  if (scan == 0) return Nothing(text);
  return Press(KeyPress::Extended(scan), text);
}

std::vector<std::uint8_t> PastedCodes(std::string_view utf8) {
  std::vector<std::uint8_t> codes;
  for (const std::uint8_t code : TypedCodes(utf8)) {
    // Code page 437 draws glyphs for codes below 32 (U+263A is 1), but the
    // program reads those as control keys (1 is Ctrl-A, erase the line).
    if (code < 0x20) continue;
    if (codes.size() == kPasteLimit) break;
    codes.push_back(code);
  }
  return codes;
}

// Tells whether the text after an Alt stroke is a character of its own, to be typed in place of
// the stroke's action. Alt+Q giving "@" is; Alt+F giving "f" or "F" is not, so the Alt+F press
// goes through. Empty or undecodable text counts as none.
bool IsAltGrText(const KeyDown& key, std::string_view utf8) {
  std::size_t position = 0;
  char32_t cp = 0;
  if (!DecodeUtf8(utf8, position, cp)) return false;
  if (position != utf8.size()) return true;  // more than one character
  const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  // Zero means the key has no character of its own, so whatever text came with it counts as typed.
  const char own = key.key == Key::Letter ? key.letter : key.plain;
  return own == 0 || lower(cp) != lower(static_cast<char32_t>(static_cast<unsigned char>(own)));
}

}  // namespace tyx::window
