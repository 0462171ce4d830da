// Telnet on the caller's socket: commands out of the input, wherever the
// reads cut them, and the door's own 0xFF bytes doubled.
#include "hosts/door/telnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tyx::testing {
namespace {

using namespace std::string_literals;

// Each input goes through one filter whole and through another a byte at a time. Both must give
// the same data, so a filter has to remember an unfinished command between calls.
TEST(Telnet, CommandsAreRemovedFromTheInput) {
  // Two habits of these literals matter. A hex escape swallows any hex digits after it, so "\xFF"
  // "b" is split to keep the b a letter. A literal with a zero byte carries the s suffix, since a
  // plain one would end at that byte when made a string.
  const struct {
    std::string bytes;
    std::string data;
  } cases[] = {
      {"abc", "abc"},
      {"a\xFF\xFF" "b", "a\xFF" "b"},                          // IAC IAC: one 0xFF
      {"a\xFF\xFB\x01" "b\xFF\xFD\x03" "c\xFF\xFE\x22\xFF\xFC\x18", "abc"},  // WILL, DO, DONT, WONT
      {"\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0" "x"s, "x"},       // NAWS subnegotiation
      {"\xFF\xFA\x18\x00" "ANSI\xFF\xFF\xFF\xF0" "y"s, "y"},    // with a 0xFF inside
      {"\xFF\xF1q\xFF\xF9r\xFF\xF6", "qr"},                    // NOP, GA, AYT
      {"\xFF\xF4", "\x03"},                                   // Interrupt Process is Ctrl-C
      {"\xFF\xFA\x18" "abc\xFF\xFB\x01z", "z"},               // a subnegotiation missing its SE
      {"\r\0x"s, "\r\0x"s},                                    // CR NUL is the decoder's matter
  };
  for (const auto& c : cases) {
    std::string data;
    TelnetFilter filter;
    filter.Take(c.bytes, data);
    EXPECT_EQ(data, c.data) << ::testing::PrintToString(c.bytes);
    // The same, a byte a read.
    std::string bytewise;
    TelnetFilter slow;
    for (const char ch : c.bytes) slow.Take(std::string(1, ch), bytewise);
    EXPECT_EQ(bytewise, c.data) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Telnet, AnOverlongSubnegotiationIsDiscardedToItsEndAndNeverTyped) {
  // A terminal type (`length` bytes from the option on) ending in "q", then
  // the caller's own key: kept whole up to the bound, beyond it dropped whole.
  for (const std::size_t length : {telnet::kMaxSubnegotiation - 2, telnet::kMaxSubnegotiation + 76, 10240ul}) {
    SCOPED_TRACE(length);
    // The option, the zero byte, length - 3 letters and the q make exactly `length` bytes between
    // the opening pair and the closing IAC SE. The z after them is the key that must survive in
    // every case.
    const std::string bytes = "\xFF\xFA\x18\x00"s + std::string(length - 3, 'A') + "q\xFF\xF0z";
    const bool kept = length <= telnet::kMaxSubnegotiation;
    // The bound must hold however the reads fall: all at once, a byte each, or in pieces of 700,
    // which cut the 10240 case (10245 bytes in all) into 15 reads.
    for (const std::size_t cut : {bytes.size(), std::size_t{1}, std::size_t{700}}) {
      TelnetFilter filter;
      std::vector<TelnetCommand> commands;
      std::string data;
      for (std::size_t at = 0; at < bytes.size(); at += cut) filter.Take(bytes.substr(at, cut), data, commands);
      EXPECT_EQ(data, "z");
      ASSERT_EQ(commands.size(), kept ? 1u : 0u);
      if (kept) {
        // The option byte is kept apart from the payload, hence one less than `length`.
        EXPECT_EQ(commands[0].payload.size(), length - 1);
      }
      // Whether kept or dropped, a finished subnegotiation leaves nothing buffered.
      EXPECT_EQ(filter.HeldBytes(), 0u);
    }
  }
}

// The receiver takes a lone 0xFF as the start of a command, so the five bytes here become eight.
TEST(Telnet, OutputDoublesEvery0xFF) {
  std::string out;
  AppendTelnetData("a\xFF" "b\xFF\xFF", out);
  EXPECT_EQ(out, "a\xFF\xFF" "b\xFF\xFF\xFF\xFF");
}

// A client may open a subnegotiation and never close it. The loop feeds 2560 reads of 4096 bytes,
// 10485760 in all, and samples what is held after each one.
TEST(Telnet, TenMegabytesInAnOpenSubnegotiationAreNeverHeld) {
  TelnetFilter filter;
  std::vector<TelnetCommand> commands;
  std::string data;
  filter.Take("\xFF\xFA\x1F", data, commands);
  const std::string read(4096, 'n');
  std::size_t mostHeld = 0;
  for (int i = 0; i < 10 * 256; ++i) {
    data.clear();
    filter.Take(read, data, commands);
    mostHeld = std::max(mostHeld, filter.HeldBytes());
  }
  EXPECT_LE(mostHeld, telnet::kMaxSubnegotiation);
  // Once the bound is passed, what was gathered is let go too, not kept at the bound until an end
  // arrives.
  EXPECT_EQ(filter.HeldBytes(), 0u);
  EXPECT_TRUE(commands.empty());
  // The next subnegotiation is whole again.
  filter.Take("\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"s, data, commands);
  // The discarded subnegotiation never got its IAC SE, so the new IAC SB has to end it and start
  // afresh; otherwise this size, 0x50 by 0x19 or 80 by 25, would be thrown away with it.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (TelnetCommand{telnet::kSubnegotiationBegin, telnet::kWindowSize, "\x00\x50\x00\x19"s}));
}

// ---- The server side ---------------------------------------------------------

std::string Iac(std::uint8_t verb, std::uint8_t option) {
  // The casts are needed because braces refuse to narrow to char. Built from a list of characters,
  // the string keeps its three bytes even when the option is 0.
  return {'\xFF', static_cast<char>(verb), static_cast<char>(option)};
}
// Each size is two bytes, high byte first: 300 is 0x01 0x2C. The payload is doubled like any data,
// so 255 travels as 00 FF FF, while the framing bytes are added outside the doubling because their
// 0xFF must stay single.
std::string Naws(int columns, int rows) {
  std::string payload = {static_cast<char>(columns >> 8), static_cast<char>(columns & 0xFF),
                         static_cast<char>(rows >> 8), static_cast<char>(rows & 0xFF)};
  std::string out = "\xFF\xFA\x1F";
  AppendTelnetData(payload, out);
  return out + "\xFF\xF0";
}

TEST(TelnetServer, OpensWithItsOffersAndRequests) {
  TelnetServer server;
  // WILL tells what the server offers to do itself, DO what it asks of the client. The comparison
  // fixes the order as well as the set.
  EXPECT_EQ(server.Opening(), Iac(telnet::kWill, 1) + Iac(telnet::kWill, 3) + Iac(telnet::kWill, 0) +
                                  Iac(telnet::kDo, 3) + Iac(telnet::kDo, 0) + Iac(telnet::kDo, 31) +
                                  Iac(telnet::kDo, 24));
}

TEST(TelnetServer, EveryOptionIsTakenOrRefusedOnce) {
  // Unasked, the client offers each option and asks for each.
  for (int option = 0; option < 256; ++option) {
    SCOPED_TRACE(option);
    const auto o = static_cast<std::uint8_t>(option);
    const bool wanted = o == 0 || o == 3 || o == 24 || o == 31;  // BINARY, SGA, TTYPE, NAWS
    const bool offered = o == 0 || o == 1 || o == 3;             // BINARY, ECHO, SGA
    // A new server for each option, with Opening not called, so nothing is outstanding and the
    // client's words count as requests that need an answer.
    TelnetServer server;
    TelnetInput will;
    server.Take(Iac(telnet::kWill, o), will);
    std::string expected = Iac(wanted ? telnet::kDo : telnet::kDont, o);
    if (o == 24) expected += "\xFF\xFA\x18\x01\xFF\xF0"s;  // and the type is asked for
    EXPECT_EQ(will.replies, expected);
    EXPECT_EQ(server.TheirsOn(o), wanted);
    TelnetInput doIt;
    server.Take(Iac(telnet::kDo, o), doIt);
    EXPECT_EQ(doIt.replies, Iac(offered ? telnet::kWill : telnet::kWont, o));
    EXPECT_EQ(server.OursOn(o), offered);
    // Said again, nothing changes and nothing is answered but a refusal.
    TelnetInput again;
    server.Take(Iac(telnet::kWill, o) + Iac(telnet::kDo, o), again);
    // Silence on what is already agreed keeps two ends from answering each other for ever. ECHO,
    // offered but not wanted from the client, gets DONT 1 alone; the terminal type gets WONT 24
    // and is not asked for a second time.
    EXPECT_EQ(again.replies, (wanted ? "" : Iac(telnet::kDont, o)) + (offered ? "" : Iac(telnet::kWont, o)));
  }
}

TEST(TelnetServer, AnswersToItsOwnOffersAreNotAnswered) {
  // In the client's bytes 251 is WILL, 252 WONT, 253 DO and 254 DONT. The same verb can be an
  // answer or a request depending on what went before: DONT 1 straight after the offer is silent,
  // but after DO 1 it withdraws an agreement and is answered WONT 1.
  const struct {
    const char* name;
    std::string client;
    std::string replies;
    bool echo;
    bool naws;
  } cases[] = {
      {"all agreed", Iac(253, 1) + Iac(253, 3) + Iac(253, 0) + Iac(251, 3) + Iac(251, 0) + Iac(251, 31), "", true,
       true},
      {"echo and window size refused", Iac(254, 1) + Iac(252, 31), "", false, false},
      {"a refusal after agreeing", Iac(253, 1) + Iac(254, 1) + Iac(251, 31) + Iac(252, 31),
       Iac(252, 1) + Iac(254, 31), false, false},
      {"agreed twice", Iac(253, 1) + Iac(253, 1) + Iac(251, 31) + Iac(251, 31), "", true, true},
      {"asked again after a refusal", Iac(254, 1) + Iac(253, 1), Iac(251, 1), true, false},
      {"terminal type agreed", Iac(251, 24), "\xFF\xFA\x18\x01\xFF\xF0"s, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetServer server;
    // The bytes are not needed here, but the call marks the offers as made; without it the first
    // DO 1 would be a request and be answered WILL 1.
    server.Opening();
    TelnetInput input;
    server.Take(c.client, input);
    EXPECT_EQ(input.replies, c.replies);
    EXPECT_EQ(server.OursOn(1), c.echo);
    EXPECT_EQ(server.TheirsOn(31), c.naws);
    // A client that only refuses has still shown that it speaks telnet.
    EXPECT_TRUE(server.Negotiated());
  }
}

TEST(TelnetServer, WindowSizeInOneOrSplitPacketsAndItsChanges) {
  const struct {
    const char* name;
    std::vector<std::string> reads;
    std::vector<WindowSize> told;  // per read that told one
    std::string data;
  } cases[] = {
      {"one packet", {Naws(80, 25)}, {{80, 25}}, ""},
      {"a byte a read", {}, {{132, 50}}, ""},
      {"cut in the middle, data around", {"a" + Naws(100, 40).substr(0, 5), Naws(100, 40).substr(5) + "b"},
       {{100, 40}}, "ab"},
      {"a 0xFF in it, doubled", {Naws(255, 255)}, {{255, 255}}, ""},
      {"changes while running", {Naws(132, 50), "x", Naws(80, 25)}, {{132, 50}, {80, 25}}, "x"},
      {"wider than 255", {Naws(300, 100)}, {{300, 100}}, ""},
      {"zero: the client does not know", {Naws(0, 0)}, {}, ""},
      {"too short", {"\xFF\xFA\x1F\x00\x50\xFF\xF0"s}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> reads = c.reads;
    // No reads stands for the size 132 by 50 sent a byte at a time, nine reads of which only the
    // last can tell it.
    if (reads.empty()) {
      for (const char ch : Naws(132, 50)) reads.emplace_back(1, ch);
    }
    TelnetServer server;
    std::vector<WindowSize> told;
    std::string data;
    for (const std::string& read : reads) {
      // A new input for each read, so a size counts once, in the read that completes it. Opening
      // was not called and no WILL 31 came, yet the size is taken and nothing is answered.
      TelnetInput input;
      server.Take(read, input);
      if (input.windowSize) told.push_back(*input.windowSize);
      data += input.data;
      EXPECT_EQ(input.replies, "");
    }
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(data, c.data);
    // The zero and short cases tell no size, so there is none to compare.
    if (!c.told.empty()) {
      EXPECT_EQ(server.Window(), c.told.back());
    }
  }
}

// The first byte after the option is 0 for an answer and 1 for a request. Only the escape byte
// itself is dropped from a name, so its "[2J" stays as text, and a name of 100 letters is cut to
// 40.
TEST(TelnetServer, TheTerminalTypeIsTheFirstAnswer) {
  const struct {
    const char* name;
    std::string answer;
    std::string type;
  } cases[] = {
      {"plain", "\xFF\xFA\x18\x00XTERM-256COLOR\xFF\xF0"s, "XTERM-256COLOR"},
      {"cut and with controls", "\xFF\xFA\x18\x00" "AN\x1B[2JSI\xFF\xF0"s, "AN[2JSI"},
      {"too long", "\xFF\xFA\x18\x00"s + std::string(100, 'a') + "\xFF\xF0", std::string(40, 'a')},
      {"a SEND from the client is no answer", "\xFF\xFA\x18\x01\xFF\xF0"s, ""},
      {"empty", "\xFF\xFA\x18\x00\xFF\xF0"s, ""},
      {"the second of two is not taken", "\xFF\xFA\x18\x00" "ANSI\xFF\xF0\xFF\xFA\x18\x00VT100\xFF\xF0"s, "ANSI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetServer server;
    server.Opening();
    TelnetInput agreed;
    server.Take(Iac(telnet::kWill, telnet::kTerminalType), agreed);
    EXPECT_EQ(agreed.replies, "\xFF\xFA\x18\x01\xFF\xF0"s);
    TelnetInput input;
    server.Take(c.answer, input);
    EXPECT_EQ(server.TerminalType(), c.type);
    // An answer that yields no usable name is not reported as one.
    EXPECT_EQ(input.terminalTypeTold, !c.type.empty());
  }
}

TEST(TelnetServer, AClientThatSendsNothingButDataIsServedAllTheSame) {
  TelnetServer server;
  server.Opening();
  TelnetInput input;
  // The doubled 0xFF is data, so it must not count as negotiation.
  server.Take("hello\r\n\xFF\xFFx", input);
  EXPECT_EQ(input.data, "hello\r\n\xFFx");
  EXPECT_EQ(input.replies, "");
  EXPECT_FALSE(server.Negotiated());
  EXPECT_FALSE(server.Window());
  EXPECT_EQ(server.TerminalType(), "");
  // ECHO was offered in the opening but is not on until the client agrees with DO 1.
  EXPECT_FALSE(server.OursOn(telnet::kEcho));
}

}  // namespace
}  // namespace tyx::testing
