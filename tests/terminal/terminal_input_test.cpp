// Keys from a terminal: the translation table and the whole decoding path
// from raw bytes.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/terminal/terminal_input.h"
#include "machine/host.h"
#include "machine/pc_keys.h"

#include <curses.h>  // last: its macros have common names

namespace tyx {
namespace {

using K = KeyPress;
using In = TerminalInput;

In Key(KeyPress key) { return In::Press(key); }
In Break() { return In{In::Kind::Break, {}}; }

// Expected values are looked up by key name through PcScanCode, the names key scripts use, so a
// key typed at a terminal and the same key in a script must give the same scan code.
TEST(TerminalKeys, CursesKeysBecomeTheSameExtendedKeysAsInKeyScripts) {
  const struct {
    int curses;
    const char* name;
  } keys[] = {
      {KEY_F(1), "F1"},   {KEY_F(2), "F2"},     {KEY_F(3), "F3"},    {KEY_F(4), "F4"},    {KEY_F(5), "F5"},
      {KEY_F(6), "F6"},   {KEY_F(7), "F7"},     {KEY_F(8), "F8"},    {KEY_F(9), "F9"},    {KEY_F(10), "F10"},
      {KEY_F(11), "F11"}, {KEY_F(12), "F12"},   {KEY_UP, "Up"},      {KEY_DOWN, "Down"},  {KEY_LEFT, "Left"},
      {KEY_RIGHT, "Right"}, {KEY_HOME, "Home"}, {KEY_END, "End"},    {KEY_PPAGE, "PgUp"}, {KEY_NPAGE, "PgDn"},
      {KEY_IC, "Ins"},    {KEY_DC, "Del"},
  };
  // Equal sizes make the test fail when a key is added to the shared table without a curses
  // counterpart here.
  ASSERT_EQ(std::size(keys), kPcExtendedKeys.size());
  for (const auto& key : keys) {
    EXPECT_EQ(TranslateTerminalKey(true, key.curses), Key(K::Extended(PcScanCode(key.name)))) << key.name;
  }
  EXPECT_EQ(PcScanCode("F7"), 65);  // the code of 'A': F7 starts the questionnaire from the menu
  // Pinned as a number because the loop takes its expected values from PcScanCode itself; 81 is
  // also the code of 'Q'.
  EXPECT_EQ(PcScanCode("PgDn"), 81);

  // Backspace and Enter arrive as curses key codes but must become plain codes, not extended keys.
  // A resize is an input of its own kind, while the mouse and F13 give no input at all.
  EXPECT_EQ(TranslateTerminalKey(true, KEY_BACKSPACE), Key(K::Plain(8)));
  EXPECT_EQ(TranslateTerminalKey(true, KEY_ENTER), Key(K::Plain(13)));
  EXPECT_EQ(TranslateTerminalKey(true, KEY_RESIZE), (In{In::Kind::Resize, {}}));
  EXPECT_EQ(TranslateTerminalKey(true, KEY_MOUSE), std::nullopt);
  EXPECT_EQ(TranslateTerminalKey(true, KEY_F(13)), std::nullopt);
}

// Control characters keep their numbers except two: 127, which many terminals send for Backspace,
// becomes 8, and Ctrl-C becomes a break. Code 127 is still reachable through its code page 437
// picture, U+2302. Characters without a code give nothing; U+0085 in particular must not slip
// through as byte 133, which is a different character there.
TEST(TerminalKeys, CharactersBecomeCodePage437Codes) {
  const struct {
    char32_t character;
    std::optional<In> input;
  } cases[] = {
      {U'a', Key(K::Plain('a'))},           {U'Q', Key(K::Plain('Q'))},
      {U'\r', Key(K::Plain(13))},           {U'\t', Key(K::Plain(9))},
      {U'\x1B', Key(K::Plain(27))},         {U'\b', Key(K::Plain(8))},
      {U'\x7F', Key(K::Plain(8))},          {U'\x01', Key(K::Plain(1))},
      {U'\x13', Key(K::Plain(19))},         {U'\x11', Key(K::Plain(17))},
      {U'\x1A', Key(K::Plain(26))},         {U'\x03', Break()},
      {U'\u00E9', Key(K::Plain(130))},      {U'\u263A', Key(K::Plain(1))},
      {U'\u2302', Key(K::Plain(127))},      {U'\u2502', Key(K::Plain(179))},
      {U'\u00A0', Key(K::Plain(255))},      {U'\0', std::nullopt},
      {U'\u20AC', std::nullopt},            {U'\x85', std::nullopt},
      {U'\U0001F600', std::nullopt},
  };
  for (const auto& c : cases) {
    // The false marks the number as a character, not a curses key code; the two ranges overlap, as
    // ncurses gives KEY_DOWN the value 258, which is also U+0102.
    EXPECT_EQ(TranslateTerminalKey(false, static_cast<std::uint32_t>(c.character)), c.input)
        << "U+" << std::hex << static_cast<unsigned long>(c.character);
  }
}

// Covers what the tables above cannot: splitting a byte stream into keys. Both cursor key forms,
// ESC [ A and ESC O A, must give scan code 72, and an ESC with nothing after it must come out as
// plain 27. Bytes 19 and 17 must arrive as keys instead of being taken as flow control. The three
// bytes of the euro sign are consumed together, leaving just the '!' that follows.
TEST(TerminalKeys, RawBytesDecodeAsTheTerminalHostReadsThem) {
  const struct {
    const char* bytes;
    std::vector<In> inputs;
  } cases[] = {
      {"\x1B[A", {Key(K::Extended(72))}},
      {"\x1BOA\x1BOB\x1BOC\x1BOD", {Key(K::Extended(72)), Key(K::Extended(80)), Key(K::Extended(77)), Key(K::Extended(75))}},
      {"\x1BOP", {Key(K::Extended(59))}},
      {"\x1B[18~", {Key(K::Extended(65))}},
      {"\x1B[24~", {Key(K::Extended(134))}},
      {"\x1B[5~\x1B[6~", {Key(K::Extended(73)), Key(K::Extended(81))}},
      {"\x1B[H\x1B[F\x1B[2~\x1B[3~", {Key(K::Extended(71)), Key(K::Extended(79)), Key(K::Extended(82)), Key(K::Extended(83))}},
      {"\xC3\xA9", {Key(K::Plain(130))}},
      {"\xE2\x98\xBA", {Key(K::Plain(1))}},
      {"\x7F\x08", {Key(K::Plain(8)), Key(K::Plain(8))}},
      {"\x1B", {Key(K::Plain(27))}},
      {"a\r", {Key(K::Plain('a')), Key(K::Plain(13))}},
      {"\x03", {Break()}},
      {"\x13\x11", {Key(K::Plain(19)), Key(K::Plain(17))}},
      {"\xE2\x82\xAC!", {Key(K::Plain('!'))}},  // the euro sign has no code
  };
  for (const auto& c : cases) {
    // PrintToString escapes the control bytes, so a failure message does not send live escape
    // sequences to the terminal showing it.
    EXPECT_EQ(DecodeTerminalInput(c.bytes), c.inputs) << ::testing::PrintToString(std::string(c.bytes));
  }
  // Another terminal type's keys: the Linux console's F1.
  EXPECT_EQ(DecodeTerminalInput("\x1B[[A", "linux"), std::vector<In>{Key(K::Extended(59))});
}

TEST(TerminalKeys, AnUnknownTerminalTypeIsNamed) {
  try {
    DecodeTerminalInput("a", "no-such-terminal-type");
    FAIL() << "decoded for an unknown type";
  } catch (const HostUnavailable& error) {
    // The message must carry the type's name, so that the user can tell which terminal setting was
    // refused.
    EXPECT_NE(std::string(error.what()).find("no-such-terminal-type"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tyx
