// The line engine's type-ahead bound: a program that leaves keys waiting
// (a long pause) never holds more than kMaxTypeAhead of them, whatever the
// typing allowance lets through. The engine runs on one end of a socket
// pair flooded as fast as it takes bytes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "host_shared/line/descriptor_line.h"
#include "host_shared/line/line_engine.h"
#include "machine/machine.h"

namespace tyx::testing {
namespace {

using namespace std::chrono_literals;

TEST(LineTypeAhead, APauseHoldsNoMoreKeysThanTheBoundWhateverTheAllowance) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  std::atomic<bool> stop{false};
  std::thread flooder([&] {
    const std::string letters(64 * 1024, 'x');
    char drained[4096];
    while (!stop) {
      if (send(ends[1], letters.data(), letters.size(), MSG_DONTWAIT | MSG_NOSIGNAL) <= 0) {
        std::this_thread::sleep_for(1ms);
      }
      while (recv(ends[1], drained, sizeof drained, MSG_DONTWAIT) > 0) {
      }
    }
  });
  {
    DescriptorLine line(ends[0], ends[0]);
    LineSettings settings;
    settings.typing = {.burst = 1 << 30, .perSecond = 0};  // a flood would all be let through
    LineEngine engine(line, settings, [](LineEngine&) { return ScreenSetup{}; });
    Machine machine;
    EXPECT_EQ(engine.PauseUntil(machine, 1500).end, HostEnd::NotEnded);
    EXPECT_EQ(machine.keyboard.Queued(), kMaxTypeAhead) << "the flood reached the bound, and no further";
  }
  stop = true;
  flooder.join();
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace tyx::testing
