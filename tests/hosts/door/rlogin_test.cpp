// rlogin's start as the door's server side reads it: the four fields in
// any cuts, the terminal's type and speed, and what is no rlogin start.
#include "hosts/door/rlogin.h"

#include <gtest/gtest.h>

#include <string>

namespace tyx::testing {
namespace {

using namespace std::string_literals;

TEST(RloginHandshake, TakesTheStartAndRefusesWhatIsNone) {
  const struct {
    std::string bytes;
    RloginHandshake::Status status;
    std::string serverUser;
    std::string terminalType;
    int speed;
    std::string why;  // a part of it
  } cases[] = {
      {"\0ann\0Zark\0xterm/38400\0"s, RloginHandshake::Status::Done, "Zark", "xterm", 38400, ""},
      {"\0\0Dark Angel\0ansi-bbs/9600\0"s, RloginHandshake::Status::Done, "Dark Angel", "ansi-bbs", 9600, ""},
      {"\0a\0b\0vt100\0"s, RloginHandshake::Status::Done, "b", "vt100", 0, ""},  // no speed
      {"\0a\0b\0\x1b[2J/x\0"s, RloginHandshake::Status::Done, "b", "[2J", 0, ""},  // only printable in the type
      {"\0a\0b\0xterm/38400"s, RloginHandshake::Status::More, "", "", 0, ""},  // not ended yet
      {"GET / HTTP/1.0\r\n"s, RloginHandshake::Status::Refused, "", "", 0, "not rlogin's NUL"},
      {"\0"s + std::string(300, 'u') + "\0"s, RloginHandshake::Status::Refused, "", "", 0, "longer than 256 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
    RloginHandshake handshake;
    RloginHandshake::Status status = RloginHandshake::Status::More;
    for (const char byte : c.bytes) {
      status = handshake.Take(byte);
      if (status != RloginHandshake::Status::More) break;
    }
    EXPECT_EQ(status, c.status);
    if (status == RloginHandshake::Status::Done) {
      EXPECT_EQ(handshake.Start().serverUser, c.serverUser);
      EXPECT_EQ(handshake.Start().terminalType, c.terminalType);
      EXPECT_EQ(handshake.Start().speed, c.speed);
    }
    EXPECT_NE(handshake.Why().find(c.why), std::string::npos) << handshake.Why();
  }
}

}  // namespace
}  // namespace tyx::testing
