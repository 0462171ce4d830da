// Keys from a terminal: the shared decoder taught the terminal type's own
// key strings from the terminal database. No client that worked with the
// curses key reader may lose a key: every key string the database lists for
// the terminals the docs name, and the common sequences those terminals
// send beyond their description (cursor keys outside application mode,
// other emulators' function keys), are a table here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/terminal/terminal_type.h"
#include "machine/host.h"
#include "machine/pc_keys.h"

namespace tyx {
namespace {

using K = KeyPress;
using Events = std::vector<TerminalEvent>;

TerminalEvent Key(KeyPress key) { return TerminalEvent::Press(key); }
TerminalEvent X(std::string_view name) { return Key(K::Extended(PcScanCode(name))); }

// xterm, GNOME Terminal (as xterm-256color), tmux and screen, the Linux
// console, the VT100 and VT220 an SSH user may name, rxvt.
const char* const kTerminalTypes[] = {"xterm-256color", "xterm", "tmux-256color", "screen", "screen-256color",
                                      "linux", "vt100", "vt220", "rxvt", "rxvt-unicode-256color", "ansi"};

TEST(TerminalKeys, EveryKeyTheTerminalTypeListsBecomesItsPcKey) {
  const struct {
    const char* capability;
    TerminalEvent event;
  } keys[] = {
      {"kf1", X("F1")},     {"kf2", X("F2")},     {"kf3", X("F3")},     {"kf4", X("F4")},       {"kf5", X("F5")},
      {"kf6", X("F6")},     {"kf7", X("F7")},     {"kf8", X("F8")},     {"kf9", X("F9")},       {"kf10", X("F10")},
      {"kf11", X("F11")},   {"kf12", X("F12")},   {"kcuu1", X("Up")},   {"kcud1", X("Down")},   {"kcub1", X("Left")},
      {"kcuf1", X("Right")}, {"khome", X("Home")}, {"kend", X("End")},   {"kpp", X("PgUp")},     {"knp", X("PgDn")},
      {"kich1", X("Ins")},  {"kdch1", X("Del")},  {"kent", Key(K::Plain(kKeyEnter))},
      {"kbs", Key(K::Plain(kKeyBackspace))},      {"kcbt", Key(K::Extended(kShiftTabScanCode))},
  };
  for (const char* name : kTerminalTypes) {
    const TerminalType type(name);
    int listed = 0;
    for (const auto& key : keys) {
      const std::string bytes = type.StringCapability(key.capability);
      if (bytes.empty()) continue;
      ++listed;
      EXPECT_EQ(DecodeTerminalInput(bytes, name), Events{key.event})
          << name << " " << key.capability << " " << ::testing::PrintToString(bytes);
      // Twice in a row, and with a letter after: nothing held back or run together.
      EXPECT_EQ(DecodeTerminalInput(bytes + bytes + "x", name), (Events{key.event, key.event, Key(K::Plain('x'))}))
          << name << " " << key.capability;
    }
    EXPECT_GE(listed, 4) << name << " lists its cursor keys at least";
  }
  EXPECT_EQ(PcScanCode("F7"), 65);  // the code of 'A': F7 starts the questionnaire from the menu
}

TEST(TerminalKeys, SequencesBeyondTheDescriptionStillBecomeKeys) {
  const struct {
    const char* bytes;
    TerminalEvent event;
  } sequences[] = {
      {"\x1B[A", X("Up")},      {"\x1B[B", X("Down")},    {"\x1B[C", X("Right")},  {"\x1B[D", X("Left")},
      {"\x1BOA", X("Up")},      {"\x1BOB", X("Down")},    {"\x1BOC", X("Right")},  {"\x1BOD", X("Left")},
      {"\x1B[H", X("Home")},    {"\x1BOH", X("Home")},    {"\x1B[1~", X("Home")},  {"\x1B[7~", X("Home")},
      {"\x1B[F", X("End")},     {"\x1BOF", X("End")},     {"\x1B[4~", X("End")},   {"\x1B[8~", X("End")},
      {"\x1B[2~", X("Ins")},    {"\x1B[3~", X("Del")},    {"\x1B[5~", X("PgUp")},  {"\x1B[6~", X("PgDn")},
      {"\x1BOP", X("F1")},      {"\x1BOQ", X("F2")},      {"\x1BOR", X("F3")},     {"\x1BOS", X("F4")},
      {"\x1B[11~", X("F1")},    {"\x1B[12~", X("F2")},    {"\x1B[13~", X("F3")},   {"\x1B[14~", X("F4")},
      {"\x1B[[A", X("F1")},     {"\x1B[[B", X("F2")},     {"\x1B[[C", X("F3")},    {"\x1B[[D", X("F4")},
      {"\x1B[[E", X("F5")},     {"\x1B[15~", X("F5")},    {"\x1B[17~", X("F6")},   {"\x1B[18~", X("F7")},
      {"\x1B[19~", X("F8")},    {"\x1B[20~", X("F9")},    {"\x1B[21~", X("F10")},  {"\x1B[23~", X("F11")},
      {"\x1B[24~", X("F12")},
  };
  for (const char* name : kTerminalTypes) {
    for (const auto& sequence : sequences) {
      EXPECT_EQ(DecodeTerminalInput(sequence.bytes, name), Events{sequence.event})
          << name << " " << ::testing::PrintToString(std::string(sequence.bytes));
    }
  }
}

TEST(TerminalKeys, RawBytesDecodeAsTheTerminalHostReadsThem) {
  const auto plain = [](std::uint8_t code) { return Key(K::Plain(code)); };
  const struct {
    const char* bytes;
    Events events;
  } cases[] = {
      {"\x1BOA\x1BOB\x1BOC\x1BOD", {X("Up"), X("Down"), X("Right"), X("Left")}},
      {"\x1B[5~\x1B[6~", {X("PgUp"), X("PgDn")}},
      {"\xC3\xA9", {plain(130)}},
      {"\xE2\x98\xBA", {plain(1)}},
      {"\xE2\x8C\x82", {plain(127)}},
      {"\xE2\x94\x82", {plain(179)}},
      {"\xC2\xA0", {plain(255)}},
      {"\x7F\x08", {plain(8), plain(8)}},
      {"\x1B", {plain(27)}},
      {"a\r", {plain('a'), plain(13)}},
      {"Q\t", {plain('Q'), plain(9)}},
      {"\x03", {TerminalEvent::BreakKey()}},
      {"\x01\x13\x11\x1A", {plain(1), plain(19), plain(17), plain(26)}},
      {"\xE2\x82\xAC!", {plain('!')}},  // the euro sign has no code
      {"\xC2\x85!", {plain('!')}},      // nor a C1 control
      {"\xF0\x9F\x98\x80!", {plain('!')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeTerminalInput(c.bytes), c.events) << ::testing::PrintToString(std::string(c.bytes));
  }
}

// The VT100's F5-F10 are on its keypad's SS3 row in the database; the
// built-in forms alone do not know them, so they come from the description.
TEST(TerminalKeys, KeysOnlyTheDescriptionKnowsAreLearned) {
  const TerminalType vt100("vt100");
  const std::string f5 = vt100.StringCapability("kf5");
  if (f5.empty()) GTEST_SKIP() << "this database's vt100 lists no F5";
  EXPECT_EQ(DecodeTerminalBytes(f5), Events{}) << "not a built-in form";
  EXPECT_EQ(DecodeTerminalInput(f5, "vt100"), Events{X("F5")});
  // A learned sequence's start that goes on otherwise is read the built-in way.
  EXPECT_EQ(DecodeTerminalInput("\x1BOA" + f5, "vt100"), (Events{X("Up"), X("F5")}));
}

TEST(TerminalKeys, AnUnknownTerminalTypeIsNamed) {
  try {
    DecodeTerminalInput("a", "no-such-terminal-type");
    FAIL() << "decoded for an unknown type";
  } catch (const HostUnavailable& error) {
    EXPECT_NE(std::string(error.what()).find("no-such-terminal-type"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tyx
