// The telnet line when the door is the server: its offers go ahead of the
// first bytes it sends, its answers leave at once, the window sizes the
// client tells reach the engine, and the door's 0xFF bytes are doubled.
#include "hosts/door/telnet_line.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace tyx::testing {
namespace {

using namespace std::string_literals;

class TelnetLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0); }
  void TearDown() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  // What the client has received so far.
  std::string Received() {
    std::string got;
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(ends_[1], buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int door() const { return ends_[0]; }

  int ends_[2] = {-1, -1};
};

TEST_F(TelnetLineTest, TheServersOffersGoAheadOfItsFirstBytesAndItsAnswersAtOnce) {
  TelnetLine line(door(), TelnetLine::Negotiation::ByTheDoor);
  line.EnterModes();
  std::string out;
  line.ToLine("\x1B[6n\xFF", out);
  EXPECT_EQ(out, "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x03\xFF\xFD\x00\xFF\xFD\x1F\xFF\xFD\x18\x1B[6n\xFF\xFF"s);
  out.clear();
  line.ToLine("x", out);
  EXPECT_EQ(out, "x");  // offered once

  // The client agrees to the window size and tells it, agrees to tell its
  // type, and offers something refused, with a key among it all.
  std::string data;
  LineNews news;
  line.FromLine("\xFF\xFB\x1F\xFF\xFA\x1F\x00\x84\x00\x32\xFF\xF0" "a\xFF\xFB\x18\xFF\xFB\x27"s, data, news);
  EXPECT_EQ(data, "a");
  ASSERT_TRUE(news.windowSize);
  EXPECT_EQ(*news.windowSize, (CellSize{132, 50}));
  EXPECT_EQ(line.WindowSize(), (CellSize{132, 50}));
  EXPECT_TRUE(line.TerminalTypeComing());
  // Sent at once, not held for the next picture: the type asked for, the offer refused.
  EXPECT_EQ(Received(), "\xFF\xFA\x18\x01\xFF\xF0\xFF\xFE\x27"s);

  LineNews later;
  line.FromLine("\xFF\xFA\x18\x00XTERM\xFF\xF0\xFF\xFA\x1F\x01\x2C\x01\x2C\xFF\xF0"s, data, later);
  EXPECT_EQ(line.TerminalType(), "XTERM");
  EXPECT_FALSE(line.TerminalTypeComing());
  EXPECT_EQ(later.windowSize, (CellSize{255, 255}));  // 300x300: the largest screen there is
}

TEST_F(TelnetLineTest, OnABoardsSocketTheDoorNegotiatesNothing) {
  TelnetLine line(door());
  line.EnterModes();
  std::string out;
  line.ToLine("\x1B[6n", out);
  EXPECT_EQ(out, "\x1B[6n");
  std::string data;
  LineNews news;
  line.FromLine("\xFF\xFB\x1F\xFF\xFA\x1F\x00\x84\x00\x32\xFF\xF0" "a\xFF\xFD\x05"s, data, news);
  EXPECT_EQ(data, "a");
  EXPECT_FALSE(news.windowSize);
  EXPECT_EQ(Received(), "");
  EXPECT_FALSE(line.Serving());
}

}  // namespace
}  // namespace tyx::testing
