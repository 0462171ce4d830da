/*
 * Checks three functions that turn a window's keyboard input into PC key codes: MapKeyDown for a
 * key going down, PastedCodes for clipboard text, and IsAltGrText for the text that arrives after
 * a stroke with Alt. The helpers at the top build the events and the expected actions, so a table
 * row reads as stroke and result. Most tests walk such a table and print the row's name on
 * failure. No state is kept between cases, so rows can be added or reordered freely.
 */
#include "hosts/window/window_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tyx::window {
namespace {

// The letter is copied into `plain` as well, so a key whose unshifted character is not a letter
// has to set `plain` by hand, as the digit 2 does in the last test.
KeyDown Down(Key key, Modifiers modifiers = {}, char letter = 0, bool repeat = false) {
  KeyDown down;
  down.key = key;
  down.letter = letter;
  down.plain = letter;
  down.modifiers = modifiers;
  down.repeat = repeat;
  return down;
}

Modifiers Shift() { Modifiers m; m.shift = true; return m; }
Modifiers Ctrl() { Modifiers m; m.leftCtrl = true; return m; }
Modifiers RightCtrl() { Modifiers m; m.rightCtrl = true; return m; }
Modifiers Alt() { Modifiers m; m.leftAlt = true; return m; }
Modifiers RightAlt() { Modifiers m; m.rightAlt = true; return m; }
Modifiers AltGr() { Modifiers m; m.altGr = true; return m; }
// Left Ctrl with right Alt has to be told apart from a real Ctrl chord: with 'e' the table expects
// no press and the character left to the text, not code 5.
Modifiers CtrlRightAlt() { Modifiers m; m.leftCtrl = true; m.rightAlt = true; return m; }
Modifiers NumLock() { Modifiers m; m.numLock = true; return m; }
Modifiers CtrlShift() { Modifiers m; m.leftCtrl = true; m.shift = true; return m; }

constexpr StrokeText kTyped = StrokeText::Typed;
constexpr StrokeText kDropped = StrokeText::Dropped;
// The stroke alone cannot settle these: the text that follows goes to IsAltGrText, which the last
// test covers.
constexpr StrokeText kDecides = StrokeText::Decides;

// The text defaults to Typed even for keys such as Enter; the Ctrl letters pass Dropped
// themselves, because their press already carries the code.
KeyAction Plain(std::uint8_t code, StrokeText text = kTyped) {
  return {KeyAction::Kind::Press, KeyPress::Plain(code), text};
}
// Takes a key's scan code, not a character: 59 here is F1, while Plain(59) would be a semicolon.
KeyAction Extended(std::uint8_t scan, StrokeText text = kTyped) {
  return {KeyAction::Kind::Press, KeyPress::Extended(scan), text};
}
KeyAction Nothing(StrokeText text) { return {KeyAction::Kind::None, {}, text}; }
KeyAction Break() { return {KeyAction::Kind::Break, {}, kDropped}; }
KeyAction Fullscreen() { return {KeyAction::Kind::ToggleFullscreen, {}, kDropped}; }
KeyAction Paste(KeyAction::Kind from) { return {from, {}, kDropped}; }

// Ctrl with a letter gives its place in the alphabet: 'a' is 1, 'd' is 4, 'z' is 26. By that rule
// Ctrl+C would be 3, but it has to come out as Break. F1 to F10 run from 59, so F7 is 59 + 6 = 65,
// while F11 and F12 leave the run at 133 and 134.
TEST(WindowKeys, KeyStrokesBecomeThePcsCodes) {
  const struct {
    const char* what;
    KeyDown down;
    KeyAction expected;
  } cases[] = {
      {"Enter", Down(Key::Enter), Plain(13)},
      {"keypad Enter", Down(Key::KeypadEnter), Plain(13)},
      {"Esc", Down(Key::Escape), Plain(27)},
      {"Backspace", Down(Key::Backspace), Plain(8)},
      {"Tab", Down(Key::Tab), Plain(9)},
      {"Shift+Tab", Down(Key::Tab, Shift()), Extended(15)},
      {"F1", Down(Key::F1), Extended(59)},
      {"F7", Down(Key::F7), Extended(65)},
      {"F10", Down(Key::F10), Extended(68)},
      {"F11", Down(Key::F11), Extended(133)},
      {"F12", Down(Key::F12), Extended(134)},
      {"Up", Down(Key::Up), Extended(72)},
      {"Left", Down(Key::Left), Extended(75)},
      {"Right", Down(Key::Right), Extended(77)},
      {"Down", Down(Key::Down), Extended(80)},
      {"Home", Down(Key::Home), Extended(71)},
      {"End", Down(Key::End), Extended(79)},
      {"PgUp", Down(Key::PageUp), Extended(73)},
      {"PgDn", Down(Key::PageDown), Extended(81)},
      {"Ins", Down(Key::Insert), Extended(82)},
      {"Del", Down(Key::Delete), Extended(83)},
      {"held F7 repeats", Down(Key::F7, {}, 0, true), Extended(65)},
      {"keypad 9, Num Lock off", Down(Key::Keypad9), Extended(73)},
      {"keypad period, Num Lock off", Down(Key::KeypadPeriod), Extended(83)},
      {"keypad 9, Num Lock on: its digit comes as text", Down(Key::Keypad9, NumLock()), Nothing(kTyped)},
      {"a letter comes as text", Down(Key::Letter, {}, 'q'), Nothing(kTyped)},
      {"Ctrl+A", Down(Key::Letter, Ctrl(), 'a'), Plain(1, kDropped)},
      {"Ctrl+Z", Down(Key::Letter, Ctrl(), 'z'), Plain(26, kDropped)},
      {"right Ctrl+D", Down(Key::Letter, RightCtrl(), 'd'), Plain(4, kDropped)},
      {"Ctrl+C is Ctrl-Break", Down(Key::Letter, Ctrl(), 'c'), Break()},
      {"Ctrl+Pause", Down(Key::Pause, Ctrl()), Break()},
      {"Ctrl+ScrollLock", Down(Key::ScrollLock, RightCtrl()), Break()},
      {"Pause alone", Down(Key::Pause), Nothing(kTyped)},
      {"Alt+Q", Down(Key::Letter, Alt(), 'q'), Extended(16, kDecides)},
      {"right Alt+M", Down(Key::Letter, RightAlt(), 'm'), Extended(50, kDecides)},
      {"Alt+Enter is the window's", Down(Key::Enter, Alt()), Fullscreen()},
      {"Alt+keypad Enter too", Down(Key::KeypadEnter, Alt()), Fullscreen()},
      {"a held Alt+Enter toggles once", Down(Key::Enter, Alt(), 0, true), Nothing(kDropped)},
      {"AltGr+Q types its character", Down(Key::Letter, AltGr(), 'q'), Nothing(kTyped)},
      {"Ctrl with right Alt is AltGr", Down(Key::Letter, CtrlRightAlt(), 'e'), Nothing(kTyped)},
      {"AltGr+Enter is Enter", Down(Key::Enter, CtrlRightAlt()), Plain(13)},
      {"Ctrl+digit types nothing", Down(Key::Other, Ctrl()), Nothing(kDropped)},
      {"Alt+digit: its text decides", Down(Key::Other, Alt()), Nothing(kDecides)},
      {"Ctrl+Shift+V pastes the clipboard", Down(Key::Letter, CtrlShift(), 'v'), Paste(KeyAction::Kind::PasteClipboard)},
      {"Ctrl+V is the program's code 22", Down(Key::Letter, Ctrl(), 'v'), Plain(22, kDropped)},
      {"Shift+Insert pastes the selection", Down(Key::Insert, Shift()), Paste(KeyAction::Kind::PasteSelection)},
      {"Ctrl+Shift+Insert is Ins", Down(Key::Insert, CtrlShift()), Extended(82, kDropped)},
  };
  // Compares the whole action, so a right code with the wrong text handling still fails.
  for (const auto& c : cases) EXPECT_EQ(MapKeyDown(c.down), c.expected) << c.what;
}

// Input is UTF-8 and output is code page 437: C3 A5 becomes the single code 134. An escape byte is
// dropped but the printable "[2J" after it stays. The lone C3 is dropped without swallowing the
// 'y' behind it.
TEST(WindowKeys, APasteTypesPrintableCodePage437CodesUpToALine) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::uint8_t> codes;
  } cases[] = {
      {"an address", "ada@example.org", {'a', 'd', 'a', '@', 'e', 'x', 'a', 'm', 'p', 'l', 'e', '.', 'o', 'r', 'g'}},
      {"accents as typed", "5 \xC3\xA5r", {'5', ' ', 134, 'r'}},
      {"line breaks, tabs and escapes left out", "a\r\nb\tc\x1b[2J", {'a', 'b', 'c', '[', '2', 'J'}},
      {"glyphs that are control codes left out", "\xE2\x98\xBA!", {'!'}},  // U+263A would be 1, Ctrl-A
      {"characters without a code left out", "\xE2\x82\xAC" "1", {'1'}},    // the euro sign
      {"malformed bytes left out", "x\xFF\xC3y", {'x', 'y'}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(PastedCodes(c.text), c.codes) << c.what;
  // At most a line: the rest of a long text is dropped.
  const std::vector<std::uint8_t> long_ = PastedCodes(std::string(300, 'x'));
  // The limit cuts 300 characters down; the next check pins the constant itself, so changing it
  // has to be a deliberate change here too.
  EXPECT_EQ(long_, std::vector<std::uint8_t>(kPasteLimit, 'x'));
  EXPECT_EQ(kPasteLimit, 126u);
}

TEST(WindowKeys, AltLettersGiveTheMakeCodesOfTheirKeys) {
  const struct {
    const char* row;
    // The code of the row's leftmost letter; its neighbours follow without gaps.
    int first;
  } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  for (const auto& row : rows) {
    const std::string letters = row.row;
    for (std::size_t i = 0; i < letters.size(); ++i) {
      // In the first row 'e' is at index 2, so 16 + 2 = 18; 'm' is at index 6 of the last row, so
      // 44 + 6 = 50, the same as in the big table.
      EXPECT_EQ(MapKeyDown(Down(Key::Letter, Alt(), letters[i])), Extended(static_cast<std::uint8_t>(row.first + i), kDecides))
          << letters[i];
    }
  }
}

// Text equal to the key's own character in either case means plain Alt, and so does empty text. A
// different character, or more than one, means AltGr.
TEST(WindowKeys, WithAltTheTextDecidesWhetherItWasAltGr) {
  // Some systems report AltGr as right Alt; its text then differs from the key's own.
  const KeyDown q = Down(Key::Letter, RightAlt(), 'q');
  KeyDown two = Down(Key::Other, RightAlt());
  // Key::Other carries no letter, so the character to compare the text with is given here.
  two.plain = '2';
  const struct {
    const char* what;
    KeyDown down;
    const char* text;
    bool altGr;
  } cases[] = {
      {"Alt+Q typing q", q, "q", false},
      {"Alt+Shift+Q typing Q", q, "Q", false},
      {"AltGr+Q typing @", q, "@", true},
      {"AltGr+E typing â¬", q, "â¬", true},
      {"Alt+2 typing 2", two, "2", false},
      {"AltGr+2 typing @", two, "@", true},
      {"AltGr+2 typing two characters", two, "@@", true},
      {"no text", q, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAltGrText(c.down, c.text), c.altGr) << c.what;
}

}  // namespace
}  // namespace tyx::window
