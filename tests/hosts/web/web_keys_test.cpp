/*
 * Checks the step from a browser key event to what the PC program receives. KeyDownFrom packs the
 * key's text, its place on the keyboard and a word of modifier bits into a KeyDown, and MapKeyDown
 * turns that into a KeyAction: key presses, a break, or nothing for the program. The first test
 * covers the unpacking alone; the second sends its events through both functions, so a wrong
 * modifier flag can fail it too. The small builders at the top write the events and the expected
 * actions, and no state passes between cases.
 */
#include "hosts/web/web_keys.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "machine/pc_keys.h"

namespace tyx::web {
namespace {

// A key as the page's script sends it.
KeyDown Down(std::string key, std::string code, int modifiers = 0) {
  return KeyDownFrom(std::move(key), std::move(code), modifiers);
}

KeyAction Plain(std::initializer_list<std::uint8_t> codes) {
  // The kind is Press even when the list is empty. Plain({}) is thus a key that is taken but
  // presses nothing, which is not the same as Ignored().
  KeyAction action{KeyAction::Kind::Press, {}};
  for (const std::uint8_t code : codes) action.presses.push_back(KeyPress::Plain(code));
  return action;
}
KeyAction Extended(std::uint8_t scan) { return {KeyAction::Kind::Press, {KeyPress::Extended(scan)}}; }
KeyAction Ignored() { return {}; }
KeyAction Break() { return {KeyAction::Kind::Break, {}}; }

TEST(WebKeys, EachModifierBitOfThePageSetsItsOwnFlag) {
  const auto flags = [](const KeyDown& down) {
    return std::vector<bool>{down.shift, down.ctrl, down.alt, down.meta, down.altGraph, down.composing};
  };
  // Must stay in the order the flags lambda lists its fields, since position i here is compared
  // with position i there: kCtrl at index 1 expects only the second flag true.
  const int bits[] = {kShift, kCtrl, kAlt, kMeta, kAltGraph, kComposing};
  for (std::size_t i = 0; i < std::size(bits); ++i) {
    std::vector<bool> want(std::size(bits), false);
    want[i] = true;
    EXPECT_EQ(flags(KeyDownFrom("x", "KeyX", bits[i])), want) << "bit " << bits[i];
  }
  // Key and code differ here, so swapping the two would show.
  const KeyDown down = KeyDownFrom("Enter", "NumpadEnter", 0);
  EXPECT_EQ(down.key, "Enter");
  EXPECT_EQ(down.code, "NumpadEnter");
  EXPECT_EQ(flags(down), std::vector<bool>(std::size(bits), false));
}

TEST(WebKeys, MapsBrowserKeysOntoThePcKeyboard) {
  struct Case {
    const char* what;
    KeyDown down;
    KeyAction action;
  };
  // Most characters follow the key's text: "é" on Digit2 gives 130. With Ctrl the place decides: a
  // Cyrillic letter on KeyD gives 4, as D is the fourth letter. AltGr arrives with Ctrl and Alt
  // set as well, yet must still type its character.
  const Case cases[] = {
      {"letter", Down("a", "KeyA"), Plain({'a'})},
      {"shifted letter", Down("A", "KeyA", kShift), Plain({'A'})},
      {"accented letter from the layout", Down("\xC3\xA9", "Digit2"), Plain({130})},
      {"AltGr character", Down("@", "KeyQ", kCtrl | kAlt | kAltGraph), Plain({'@'})},
      {"character with no code page 437 code is still the program's", Down("\xE2\x82\xAC", "KeyE", kAltGraph), Plain({})},
      {"Enter", Down("Enter", "NumpadEnter"), Plain({13})},
      {"Esc", Down("Escape", "Escape"), Plain({27})},
      {"Backspace", Down("Backspace", "Backspace"), Plain({8})},
      {"Tab", Down("Tab", "Tab"), Plain({9})},
      {"F1", Down("F1", "F1"), Extended(59)},
      {"F7 starts the questionnaire from the menu", Down("F7", "F7"), Extended(65)},
      {"F12", Down("F12", "F12"), Extended(134)},
      {"arrow", Down("ArrowLeft", "ArrowLeft"), Extended(75)},
      {"keypad with Num Lock off", Down("PageDown", "Numpad3"), Extended(81)},
      {"keypad with Num Lock on types its digit", Down("3", "Numpad3"), Plain({'3'})},
      {"Delete", Down("Delete", "Delete"), Extended(83)},
      {"Ctrl+letter", Down("d", "KeyD", kCtrl), Plain({4})},
      {"Ctrl+letter in another layout goes by the key's place", Down("\xD0\xB2", "KeyD", kCtrl), Plain({4})},
      {"Ctrl+C", Down("c", "KeyC", kCtrl), Break()},
      {"Ctrl+Break as Cancel", Down("Cancel", "Pause", kCtrl), Break()},
      {"Ctrl+Pause", Down("Pause", "Pause", kCtrl), Break()},
      {"Pause alone", Down("Pause", "Pause"), Ignored()},
      {"Alt+letter", Down("q", "KeyQ", kAlt), Extended(16)},
      {"Option+letter on a Mac types its character", Down("\xC3\xA6", "KeyA", kAlt), Plain({145})},
      {"Ctrl+V pastes", Down("v", "KeyV", kCtrl), Ignored()},
      {"Ctrl+Shift shortcuts stay the browser's", Down("I", "KeyI", kCtrl | kShift), Ignored()},
      {"Cmd shortcuts stay the system's", Down("r", "KeyR", kMeta), Ignored()},
      {"Shift+Tab leaves the page", Down("Tab", "Tab", kShift), Ignored()},
      {"Ctrl+F5 reloads", Down("F5", "F5", kCtrl), Ignored()},
      {"a phone's keyboard", Down("Unidentified", ""), Ignored()},
      {"an input method at work", Down("a", "KeyA", kComposing), Ignored()},
      {"a dead key", Down("Dead", "BracketLeft"), Ignored()},
      {"a modifier alone", Down("Shift", "ShiftLeft", kShift), Ignored()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapKeyDown(c.down), c.action) << c.what;
    // Taken follows the kind, not the number of presses: the euro sign and Ctrl+C both expect an
    // empty list and still count as taken.
    EXPECT_EQ(MapKeyDown(c.down).Taken(), c.action.kind != KeyAction::Kind::Ignore) << c.what;
  }
}

}  // namespace
}  // namespace tyx::web
