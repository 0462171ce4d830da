/*
 * Turns a window's key events into PC key codes in two halves. MapKeyDown looks at the key and its
 * modifiers and returns an action, together with a verdict on the text the same stroke may bring;
 * MapText turns typed UTF-8 into code page 437 bytes. A key whose text is the key yields no press
 * of its own, so its character does not arrive twice. IsAltGrText tells whether a stroke's text is
 * something other than the key's own character.
 */
#include "platform/hosts/window/window_keys.h"

#include "platform/cp437.h"

namespace tyx::window {

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kShiftTabScan = 15;

// The PC's scan codes of the extended keys, as the second code after 0.
std::uint8_t ExtendedScanCode(Key key) {
  // Keypad keys share the codes of the cursor keys on them, so MapKeyDown has to settle Num Lock
  // before it asks here. 0 means no extended code, as for Keypad5.
  switch (key) {
    case Key::F1: return 59;
    case Key::F2: return 60;
    case Key::F3: return 61;
    case Key::F4: return 62;
    case Key::F5: return 63;
    case Key::F6: return 64;
    case Key::F7: return 65;
    case Key::F8: return 66;
    case Key::F9: return 67;
    case Key::F10: return 68;
    case Key::F11: return 133;
    case Key::F12: return 134;
    case Key::Home: case Key::Keypad7: return 71;
    case Key::Up: case Key::Keypad8: return 72;
    case Key::PageUp: case Key::Keypad9: return 73;
    case Key::Left: case Key::Keypad4: return 75;
    case Key::Right: case Key::Keypad6: return 77;
    case Key::End: case Key::Keypad1: return 79;
    case Key::Down: case Key::Keypad2: return 80;
    case Key::PageDown: case Key::Keypad3: return 81;
    case Key::Insert: case Key::Keypad0: return 82;
    case Key::Delete: case Key::KeypadPeriod: return 83;
    default: return 0;
  }
}

bool IsKeypadDigitOrPeriod(Key key) {
  // Relies on Keypad0 to Keypad9 standing in one unbroken run in Key.
  return (key >= Key::Keypad0 && key <= Key::Keypad9) || key == Key::KeypadPeriod;
}

KeyAction Press(KeyPress press, StrokeText text) { return {KeyAction::Kind::Press, press, text}; }
KeyAction Nothing(StrokeText text) { return {KeyAction::Kind::None, {}, text}; }

}  // namespace

std::uint8_t LetterScanCode(char letter) {
  // Make codes of the PC keyboard's letter keys, a to z.
  static constexpr std::uint8_t kCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // Upper case gives 0 too, so callers pass the lower-case letter: 'c' is index 2, code 46.
  if (letter < 'a' || letter > 'z') return 0;
  return kCodes[letter - 'a'];
}

KeyAction MapKeyDown(const KeyDown& down) {
  const Modifiers& m = down.modifiers;
  // AltGr, however it is reported, types characters; it is never Ctrl+Alt.
  const bool altGr = m.altGr || (m.leftCtrl && m.rightAlt);
  // An AltGr stroke counts as neither Ctrl nor Alt. Left Ctrl and right Alt with 'q' thus stays
  // typed text instead of becoming control code 17.
  const bool ctrl = !altGr && (m.leftCtrl || m.rightCtrl);
  const bool alt = !altGr && (m.leftAlt || m.rightAlt);
  // Ctrl is tested first, so Ctrl+Alt drops the text just as Ctrl alone does.
  const StrokeText text = ctrl ? StrokeText::Dropped : alt ? StrokeText::Decides : StrokeText::Typed;

  switch (down.key) {
    case Key::Enter:
    case Key::KeypadEnter:
      if (alt && !ctrl) {
        // A held Alt+Enter repeats, and without this each repeat would toggle the window again.
        if (down.repeat) return Nothing(StrokeText::Dropped);
        return {KeyAction::Kind::ToggleFullscreen, {}, StrokeText::Dropped};
      }
      return Press(KeyPress::Plain(kEnter), text);
    case Key::Escape:
      return Press(KeyPress::Plain(kEscape), text);
    case Key::Backspace:
      return Press(KeyPress::Plain(kBackspace), text);
    case Key::Tab:
      return Press(m.shift ? KeyPress::Extended(kShiftTabScan) : KeyPress::Plain(kTab), text);
    case Key::Pause:
    case Key::ScrollLock:
      if (ctrl) return {KeyAction::Kind::Break, {}, StrokeText::Dropped};
      return Nothing(text);
    case Key::Letter:
      if (down.letter < 'a' || down.letter > 'z') return Nothing(text);
      if (ctrl) {
        // Taken out before the control codes below, where 'c' would become a plain 3.
        if (down.letter == 'c') return {KeyAction::Kind::Break, {}, StrokeText::Dropped};
        // Ctrl+A gives 1 and Ctrl+Z 26; Ctrl+M gives 13, the same code as Enter.
        return Press(KeyPress::Plain(static_cast<std::uint8_t>(down.letter - 'a' + 1)), text);
      }
      if (alt) return Press(KeyPress::Extended(LetterScanCode(down.letter)), text);
      return Nothing(text);  // its text is the key
    case Key::Other:
      return Nothing(text);
    default:
      break;
  }
  // With Num Lock on the keypad types its digits as text.
  if (IsKeypadDigitOrPeriod(down.key) && m.numLock && !alt && !ctrl) return Nothing(StrokeText::Typed);
  // A keypad digit gets here only without Num Lock, or with Alt or Ctrl held, and then acts as its
  // cursor key: Keypad7 as Home, 71.
  const std::uint8_t scan = ExtendedScanCode(down.key);
  if (scan == 0) return Nothing(text);
  return Press(KeyPress::Extended(scan), text);
}

bool IsAltGrText(const KeyDown& key, std::string_view utf8) {
  std::size_t position = 0;
  char32_t cp = 0;
  // Text that does not decode gives false, so the stroke keeps its meaning as a key.
  if (!DecodeUtf8(utf8, position, cp)) return false;
  if (position != utf8.size()) return true;  // more than one character
  const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  const char own = key.key == Key::Letter ? key.letter : key.plain;
  // Case is ignored because Shift and Caps Lock change it without AltGr: for the key 'a', "A"
  // gives false and "@" true. A key with no character of its own (0) makes any single character
  // count.
  return own == 0 || lower(cp) != lower(static_cast<char32_t>(static_cast<unsigned char>(own)));
}

std::vector<std::uint8_t> MapText(std::string_view utf8) {
  std::vector<std::uint8_t> codes;
  std::size_t position = 0;
  char32_t cp = 0;
  while (position < utf8.size()) {
    // DecodeUtf8 has to move position on even when it fails, or this loop would not end.
    if (!DecodeUtf8(utf8, position, cp)) continue;
    // Control characters are left out because Enter, Tab, Backspace and Escape already come as
    // presses from MapKeyDown.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
    // A character that code page 437 lacks is skipped, so the result may be shorter than the text,
    // or empty.
    if (const auto code = UnicodeToCp437(cp)) codes.push_back(*code);
  }
  return codes;
}

}  // namespace tyx::window
