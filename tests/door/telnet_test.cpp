// Telnet on the caller's socket: commands out of the input, wherever the
// reads cut them, and the door's own 0xFF bytes doubled.
#include "hosts/door/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace tyx::testing {
namespace {

using namespace std::string_literals;

TEST(Telnet, CommandsAreRemovedFromTheInput) {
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

TEST(Telnet, AnEndlessSubnegotiationGivesTheInputBack) {
  TelnetFilter filter;
  std::string data;
  filter.Take("\xFF\xFA\x18" + std::string(2000, 'n') + "ok", data);
  EXPECT_EQ(data.substr(data.size() - 2), "ok");
  EXPECT_LT(data.size(), 1000u);
}

TEST(Telnet, OutputDoublesEvery0xFF) {
  std::string out;
  AppendTelnetData("a\xFF" "b\xFF\xFF", out);
  EXPECT_EQ(out, "a\xFF\xFF" "b\xFF\xFF\xFF\xFF");
}

}  // namespace
}  // namespace tyx::testing
