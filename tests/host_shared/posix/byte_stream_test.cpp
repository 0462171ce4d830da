// The byte stream between a host and its person: writes bounded by a
// deadline, waits without the CPU, and a line that has gone told apart from
// a slow one.
#include "host_shared/posix/byte_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace tyx {
namespace {

using namespace std::chrono_literals;
using Clock = ByteStream::Clock;

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  void CloseWriter() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  void CloseReader() {
    ::close(fds[0]);
    fds[0] = -1;
  }
};

TEST(ByteStream, AWriteToALineThatTakesNothingEndsAtItsDeadline) {
  Pipe line;
  ByteStream stream(-1, line.fds[1]);
  const std::string bytes(1 << 20, 'x');  // more than a pipe holds
  const auto deadline = Clock::now() + 50ms;
  EXPECT_FALSE(stream.Write(bytes, deadline));
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_FALSE(stream.HasGone());  // slow, not gone
}

// SIGPIPE ignored while it lives, as the hosts have it, so a write to a
// pipe whose reader went fails with EPIPE; then what was there before, so
// the tests after it in the same process find the signal as they left it.
class BrokenPipeIgnored {
 public:
  BrokenPipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &before_);
  }
  ~BrokenPipeIgnored() { ::sigaction(SIGPIPE, &before_, nullptr); }
  BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
  BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;

 private:
  struct sigaction before_ {};
};

TEST(ByteStream, EndOfFileBrokenPipeAndAHungUpTerminalAreAGoneLine) {
  const BrokenPipeIgnored brokenPipe;
  {  // the reader went: EPIPE
    Pipe line;
    line.CloseReader();
    ByteStream stream(-1, line.fds[1]);
    EXPECT_FALSE(stream.Write("hello"));
    EXPECT_TRUE(stream.HasGone());
  }
  {  // the writer went: input ends
    Pipe line;
    ::write(line.fds[1], "ab", 2);
    line.CloseWriter();
    ByteStream stream(line.fds[0], -1);
    stream.MakeInputNonBlocking();
    EXPECT_EQ(stream.WaitForInput(std::nullopt), ByteStream::Waited::Input);
    std::string got;
    EXPECT_TRUE(stream.Read(got));
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(stream.WaitForInput(std::nullopt), ByteStream::Waited::Input);
    EXPECT_FALSE(stream.Read(got));
    EXPECT_TRUE(stream.HasGone());
  }
  {  // a socket whose peer closed: a reset or EPIPE, never a hang
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ::close(pair[1]);
    ByteStream stream(pair[0], pair[0]);
    EXPECT_FALSE(stream.Write(std::string(1 << 16, 'x'), Clock::now() + 1s));
    EXPECT_TRUE(stream.HasGone());
    ::close(pair[0]);
  }
  {  // the terminal's far side closed: EIO
    int controller = -1, terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    ::close(controller);
    ByteStream stream(terminal, terminal);
    stream.MakeInputNonBlocking();
    EXPECT_NE(stream.WaitForInput(Clock::now() + 1s), ByteStream::Waited::Deadline);
    std::string got;
    EXPECT_FALSE(stream.Read(got));
    EXPECT_TRUE(stream.HasGone());
    ::close(terminal);
  }
}

TEST(ByteStream, WaitsEndAtTheDeadlineOrWhenWoken) {
  Pipe input;
  Pipe wake;
  ByteStream stream(input.fds[0], -1);
  int woken = 0;
  stream.WatchWake(wake.fds[0], [&] {
    char byte;
    ::read(wake.fds[0], &byte, 1);
    ++woken;
  });
  const auto deadline = Clock::now() + 30ms;
  EXPECT_EQ(stream.WaitForInput(deadline), ByteStream::Waited::Deadline);
  EXPECT_GE(Clock::now(), deadline);

  ::write(wake.fds[1], "", 1);
  EXPECT_EQ(stream.WaitForInput(std::nullopt), ByteStream::Waited::Woken);
  EXPECT_EQ(woken, 1);

  ::write(input.fds[1], "k", 1);
  EXPECT_EQ(stream.WaitForInput(std::nullopt), ByteStream::Waited::Input);
}

TEST(ByteStream, TheDescriptorsFlagsAreRestored) {
  Pipe line;
  const int before = ::fcntl(line.fds[1], F_GETFL);
  {
    ByteStream stream(-1, line.fds[1]);
    EXPECT_TRUE(::fcntl(line.fds[1], F_GETFL) & O_NONBLOCK);
  }
  EXPECT_EQ(::fcntl(line.fds[1], F_GETFL), before);
}

// A hang-up with input still in the line: the input is there to read, and
// the stream says the other side has stopped sending.
TEST(ByteStream, AHangUpIsToldWhileWhatCameBeforeItIsStillThere) {
  Pipe line;
  ByteStream stream(line.fds[0], -1);
  ::write(line.fds[1], "typed", 5);
  EXPECT_EQ(stream.WaitForInput(std::nullopt), ByteStream::Waited::Input);
  EXPECT_FALSE(stream.HungUp());
  line.CloseWriter();
  EXPECT_EQ(stream.WaitForInput(std::nullopt), ByteStream::Waited::Input);
  EXPECT_TRUE(stream.HungUp());
  std::string got;
  EXPECT_TRUE(stream.Read(got));
  EXPECT_EQ(got, "typed");
  EXPECT_FALSE(stream.Read(got)) << "then the end";
}

}  // namespace
}  // namespace tyx
