// The pure decoder of what a terminal sends: one table of byte sequences
// and the keys they are, and the hold-and-timeout of sequences that arrive
// in pieces.
#include "host_shared/terminal/terminal_input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc_keys.h"

namespace tyx::testing {
namespace {

using namespace std::string_literals;
using Events = std::vector<TerminalEvent>;

TerminalEvent K(std::uint8_t code) { return TerminalEvent::Press(KeyPress::Plain(code)); }
TerminalEvent X(std::string_view name) { return TerminalEvent::Press(KeyPress::Extended(PcScanCode(name))); }
const TerminalEvent kBreak = TerminalEvent::BreakKey();
const TerminalEvent kEnter = K(kKeyEnter);
const TerminalEvent kBackspace = K(kKeyBackspace);
const TerminalEvent kEsc = K(kKeyEscape);

std::string Show(const Events& events) {
  std::string text;
  for (const TerminalEvent& event : events) {
    if (!text.empty()) text += ' ';
    switch (event.kind) {
      case TerminalEvent::Kind::Key:
        text += event.key.scanCode ? "0+" + std::to_string(*event.key.scanCode) : std::to_string(event.key.code);
        break;
      case TerminalEvent::Kind::Break:
        text += "Break";
        break;
      case TerminalEvent::Kind::CursorPosition:
        text += "At(" + std::to_string(event.row) + "," + std::to_string(event.column) + ")";
        break;
    }
  }
  return "[" + text + "]";
}

TEST(TerminalInputDecoder, BytesBecomeKeys) {
  const struct {
    std::string bytes;
    Events events;
  } cases[] = {
      // Typed characters are code page 437 bytes, as typed.
      {"aZ 1~", {K('a'), K('Z'), K(' '), K('1'), K('~')}},
      {"\x82\xB3\xFF", {K(0x82), K(0xB3), K(0xFF)}},
      {"\x01\x09\x1A", {K(1), K(kKeyTab), K(26)}},
      // Enter in its three forms, each one key; LF or NUL alone stand for themselves or nothing.
      {"\r", {kEnter}},
      {"\r\n", {kEnter}},
      {"\r\0"s, {kEnter}},
      {"\r\r\n\r", {kEnter, kEnter, kEnter}},
      {"\r\n\n", {kEnter, K(10)}},
      {"\0a"s, {K('a')}},
      {"\x08\x7F", {kBackspace, kBackspace}},
      {"\x03", {kBreak}},
      // Cursor keys: ANSI, VT100 application mode, with modifiers.
      {"\x1B[A\x1B[B\x1B[C\x1B[D", {X("Up"), X("Down"), X("Right"), X("Left")}},
      {"\x1BOA\x1BOD", {X("Up"), X("Left")}},
      {"\x1B[1;5C", {X("Right")}},
      // Home, End, Ins, Del, PgUp, PgDn in their forms.
      {"\x1B[H\x1B[F\x1B[K\x1BOH\x1BOF", {X("Home"), X("End"), X("End"), X("Home"), X("End")}},
      {"\x1B[1~\x1B[2~\x1B[3~\x1B[4~\x1B[5~\x1B[6~", {X("Home"), X("Ins"), X("Del"), X("End"), X("PgUp"), X("PgDn")}},
      {"\x1B[7~\x1B[8~\x1B[3;2~", {X("Home"), X("End"), X("Del")}},
      {"\x1B[@\x1B[L\x1B[I\x1B[G", {X("Ins"), X("Ins"), X("PgUp"), X("PgDn")}},
      {"\x1B[Z", {TerminalEvent::Press(KeyPress::Extended(kShiftTabScanCode))}},
      // F1-F12: VT100/xterm, VT220, the Linux console, SCO-ANSI.
      {"\x1BOP\x1BOQ\x1BOR\x1BOS", {X("F1"), X("F2"), X("F3"), X("F4")}},
      {"\x1B[11~\x1B[12~\x1B[13~\x1B[14~\x1B[15~", {X("F1"), X("F2"), X("F3"), X("F4"), X("F5")}},
      {"\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~\x1B[24~",
       {X("F6"), X("F7"), X("F8"), X("F9"), X("F10"), X("F11"), X("F12")}},
      {"\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E", {X("F1"), X("F2"), X("F3"), X("F4"), X("F5")}},
      {"\x1B[M\x1B[N\x1B[O\x1B[P\x1B[Q\x1B[R", {X("F1"), X("F2"), X("F3"), X("F4"), X("F5"), X("F6")}},
      {"\x1B[S\x1B[T\x1B[U\x1B[V\x1B[W\x1B[X", {X("F7"), X("F8"), X("F9"), X("F10"), X("F11"), X("F12")}},
      {"\x1B[1;2P\x1B[1;5R\x1B[15;2~", {X("F1"), X("F3"), X("F5")}},
      {"\x1BOM", {kEnter}},
      // The cursor position report.
      {"\x1B[25;80R", {TerminalEvent::Position(25, 80)}},
      {"\x1B[65535;65535R", {TerminalEvent::Position(65535, 65535)}},  // the largest window a terminal tells
      {"\x1B[65536;1R", {}},
      // A lone Esc, and Esc followed at once by what is no sequence.
      {"\x1B", {kEsc}},
      {"\x1B\x1B[A", {kEsc, X("Up")}},
      {"\x1Bx", {kEsc, K('x')}},
      {"\x1B\r", {kEsc, kEnter}},
      // Unknown sequences are dropped whole, never leaking a byte.
      {"\x1B[200~paste\x1B[201~", {K('p'), K('a'), K('s'), K('t'), K('e')}},
      {"a\x1B[<0;12;5Mb", {K('a'), K('b')}},
      {"\x1B[?1;2c\x1B[E\x1B[25~\x1B[1A", {}},
      {"\x1B[12345678901234567890123456789A!", {K('!')}},
      {"\x1B[1 q\x1B[1$~\x1BOp", {}},
      {"\x1B[[Z\x1B[[1", {}},
      // Broken sequences: a control ends them and counts; other bytes go with them.
      {"\x1B[1\x03", {kBreak}},
      {"\x1B[12\r", {kEnter}},
      {"\x1B[1\x18x", {K('x')}},
      {"\x1B[1\x1B[A", {X("Up")}},
      {"\x1B[1\x82x", {K('x')}},
      {"\x1B[1 1A", {K('A')}},
      // A sequence cut off at the end is dropped.
      {"\x1B[1;5", {}},
      {"\x1BO", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(DecodeTerminalBytes(c.bytes)), Show(c.events)) << ::testing::PrintToString(c.bytes);
  }
}

TEST(TerminalInputDecoder, Utf8WhenAsked) {
  const struct {
    std::string bytes;
    Events events;
  } cases[] = {
      {"\xC3\xA9t\xC3\xA9", {K(130), K('t'), K(130)}},   // été
      {"\xE2\x94\x82", {K(179)}},                         // │
      {"\xE2\x82\xAC!", {K('!')}},                        // € has no code
      {"\xC3x\x80\xFF", {K('x')}},                        // broken characters are dropped
      {"\xE2\x94\x1B[A", {X("Up")}},                      // a sequence cuts a character short
      {"\xE2\x94", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(DecodeTerminalBytes(c.bytes, InputEncoding::Utf8)), Show(c.events))
        << ::testing::PrintToString(c.bytes);
  }
}

TEST(TerminalInputDecoder, HoldsWhatMayContinueUntilMoreBytesOrTheTimeout) {
  TerminalInputDecoder decoder;
  Events events;
  // A sequence in pieces.
  decoder.Feed("\x1B", events);
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("[", events);
  decoder.Feed("2", events);
  EXPECT_TRUE(events.empty());
  decoder.Feed("~q", events);
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Show(events), Show({X("Ins"), K('q')}));

  // A lone Esc is a key only once the timeout says nothing follows.
  events.clear();
  decoder.Feed("\x1B", events);
  EXPECT_TRUE(events.empty());
  decoder.Timeout(events);
  EXPECT_FALSE(decoder.Waiting());
  decoder.Feed("[A", events);
  EXPECT_EQ(Show(events), Show({kEsc, K('['), K('A')}));

  // CR and its LF may come apart; Enter is not held back for it.
  events.clear();
  decoder.Feed("x\r", events);
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Show(events), Show({K('x'), kEnter}));
  decoder.Feed("\n", events);
  EXPECT_EQ(Show(events), Show({K('x'), kEnter}));
}

}  // namespace
}  // namespace tyx::testing
