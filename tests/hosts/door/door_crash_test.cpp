// The door killed from outside or stopped by a limit of the system: the
// board's telnet socket is left as the board handed it over (blocking,
// TCP_NODELAY as found) and the caller's colours reset, whether the door
// dies of a signal whose default ends it (SIGQUIT, SIGUSR1, SIGUSR2) or
// ends with the report's runtime error because a file-size limit stopped
// its write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/hosts/door/door_caller.h"

namespace tyx::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

int NoDelay(int socket) {
  int value = -1;
  socklen_t length = sizeof value;
  getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, &length);
  return value;
}

struct BoardSocket {
  int board = -1;   // the door's end, passed on
  int kept = -1;    // the board's own copy, to look at afterwards
  int caller = -1;
  int flags = -1;
};

// What the caller's screen was sent, without its escape sequences and
// blanks (the painter moves the cursor over blanks).
std::string Letters(const std::string& bytes) {
  std::string letters;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\x1B' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      at += 2;
      while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7E)) ++at;
    } else if (bytes[at] > ' ') {
      letters.push_back(bytes[at]);
    }
  }
  return letters;
}

BoardSocket MakeBoardSocket() {
  BoardSocket socket;
  if (!LoopbackPair(socket.board, socket.caller)) return socket;
  socket.kept = dup(socket.board);
  socket.flags = fcntl(socket.kept, F_GETFL);
  return socket;
}

TEST(DoorCrash, ADeadlySignalLeavesTheBoardsSocketAsHandedOverAndTheColoursReset) {
  for (const int signal : {SIGQUIT, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path work = fs::temp_directory_path() / ("tyx-door-quit-" + std::to_string(getpid()));
    fs::remove_all(work);
    BoardSocket line = MakeBoardSocket();
    if (line.board < 0) GTEST_SKIP() << "no loopback here";
    ASSERT_EQ(NoDelay(line.kept), 0);
    {
      DoorCaller door(TYX_APPLY_BINARY, work, 2, line.board, line.caller);
      ASSERT_TRUE(door.ReadUntilText("Quit")) << door.Received();
      EXPECT_EQ(NoDelay(line.kept), 1) << "each fade step goes out at once while the door runs";
      const std::size_t before = door.Received().size();
      door.Signal(signal);
      EXPECT_EQ(door.WaitForExit(20s), 128 + signal);
      EXPECT_EQ(door.Received().substr(before), "\x1B[0m") << "the caller's colours reset, and nothing else";
    }
    EXPECT_EQ(fcntl(line.kept, F_GETFL), line.flags);
    EXPECT_EQ(NoDelay(line.kept), 0);
    close(line.kept);
    fs::remove_all(work);
  }
}

// The whole questionnaire in real time (about 90 s).
TEST(DoorCrash, AFileSizeLimitEndsWithTheReportsRuntimeErrorAndTheSocketAsFound) {
  const fs::path work = fs::temp_directory_path() / ("tyx-door-fsize-" + std::to_string(getpid()));
  fs::remove_all(work);
  BoardSocket line = MakeBoardSocket();
  if (line.board < 0) GTEST_SKIP() << "no loopback here";
  {
    DoorCaller door(TYX_APPLY_BINARY, work, 2, line.board, line.caller, 64);
    ASSERT_TRUE(door.ReadUntilText("Quit")) << door.Received();
    // Typed ahead, as a caller may: the program takes each answer when it asks.
    std::string keys = "a";
    for (const char* answer : {"Zark", "ZK", "Sweden", "17", "m", "none", "Fairlight", "coding", "3 years", "fun",
                               "friends", "the scene"}) {
      keys += std::string(answer) + "\r";
    }
    door.Type(keys + "yme@example.org\rx");
    EXPECT_EQ(door.WaitForExit(240s), 101) << "disk full, as a failed write of the report";
    EXPECT_NE(Letters(door.Received()).find("Runtimeerror101"), std::string::npos) << Letters(door.Received());
  }
  EXPECT_EQ(fcntl(line.kept, F_GETFL), line.flags);
  EXPECT_EQ(NoDelay(line.kept), 0);
  close(line.kept);
  fs::remove_all(work);
}

}  // namespace
}  // namespace tyx::testing
