// A caller who floods the door. Wherever the program waits (a pause, a key
// wait) it gets no more keys than a person types or pastes (a burst, then
// a rate), so a flood costs neither memory nor the program's time.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "hosts/door/door_host.h"
#include "machine/machine.h"
#include "tests/hosts/door/door_caller.h"

namespace tyx::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t kFloodBytes = 40u << 20;
// Far above what the door needs (a few megabytes of its own and its shared
// libraries), far below what piling the flood up costs (hundreds).
constexpr long kMemoryBoundKilobytes = 48 * 1024;

// The door host on one end of a socket pair, told its screen and character
// set so it asks nothing; a caller on the other end types letters as fast
// as the line takes them until the test ends.
class DoorFloodAtWaits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0);
    DoorHostSettings settings;
    settings.inputFd = settings.outputFd = ends_[0];
    settings.screenRows = 25;
    settings.charset = CharsetChoice::Cp437;
    host_ = CreateDoorHost(settings);
    flooder_ = std::thread([this] {
      const std::string letters(64 * 1024, 'x');
      while (!stop_) {
        if (send(ends_[1], letters.data(), letters.size(), MSG_DONTWAIT | MSG_NOSIGNAL) <= 0) {
          std::this_thread::sleep_for(1ms);
        }
        char drained[4096];
        while (recv(ends_[1], drained, sizeof drained, MSG_DONTWAIT) > 0) {
        }
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    flooder_.join();
    host_.reset();
    close(ends_[0]);
    close(ends_[1]);
  }

  int ends_[2] = {-1, -1};
  std::unique_ptr<Host> host_;
  std::atomic<bool> stop_{false};
  std::thread flooder_;
  Machine machine_;
};

// The most keys a person may have typed by `elapsed`.
std::size_t Allowed(std::chrono::steady_clock::duration elapsed) {
  const TypingPace pace;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<std::size_t>(pace.burst + pace.perSecond * ms / 1000 + 1);
}

TEST_F(DoorFloodAtWaits, APauseTakesABurstAndTheRateOfAPersonsTyping) {
  const auto started = std::chrono::steady_clock::now();
  const Waited waited = host_->PauseUntil(machine_, 1500);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(waited.end, HostEnd::NotEnded);
  EXPECT_LE(machine_.keyboard.Queued(), Allowed(elapsed));
  EXPECT_GE(machine_.keyboard.Queued(), static_cast<std::size_t>(TypingPace{}.burst)) << "the flood used the burst";
}

TEST_F(DoorFloodAtWaits, KeyWaitsGiveTheProgramABurstAndTheRateOfAPersonsTyping) {
  // The program takes one key at each wait, as a prompt past its last
  // column does, for a while.
  std::size_t taken = 0;
  const auto started = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - started < 1500ms) {
    ASSERT_EQ(host_->WaitForKey(machine_).end, HostEnd::NotEnded);
    ASSERT_TRUE(machine_.keyboard.HasCode());
    machine_.keyboard.TakeCode();
    ++taken;
  }
  EXPECT_LE(taken, Allowed(std::chrono::steady_clock::now() - started));
  EXPECT_GT(taken, static_cast<std::size_t>(TypingPace{}.burst)) << "the rate goes on after the burst";
}

// Over TCP on 127.0.0.1, as a board's telnet socket: 40 MB at the menu, at
// a prompt and inside a subnegotiation that never ends, then the caller
// hangs up with the kernel's queues full. The door stays small, spends at
// most a second of processor time on it all, and ends within a second of
// the hang-up, whatever was still queued.
TEST(DoorFlood, FortyMegabytesThenAHangUpWithTheQueueFullEndTheDoorAtOnce) {
  const struct {
    const char* where;
    bool atPrompt;
    std::string opening;
  } cases[] = {
      {"at the menu", false, ""},
      {"at a prompt", true, ""},
      {"inside an open subnegotiation", false, "\xFF\xFA\x1F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const fs::path work = fs::temp_directory_path() / ("tyx-door-flood-" + std::to_string(getpid()));
    fs::remove_all(work);
    int board = -1;
    int caller = -1;
    if (!LoopbackPair(board, caller)) GTEST_SKIP() << "no loopback here";
    DoorCaller door(TYX_APPLY_BINARY, work, 2, board, caller);
    ASSERT_TRUE(door.ReadUntilText("Quit")) << door.Received();
    if (c.atPrompt) door.StartQuestionnaire();
    door.Type(c.opening);
    const std::string chunk(64 * 1024, 'x');
    for (std::size_t sent = 0; sent < kFloodBytes; sent += chunk.size()) door.Type(chunk);
    ASSERT_TRUE(door.FillLine()) << "the kernel's queues did not fill";
    const long peak = door.PeakKilobytes();
    const auto hungUp = std::chrono::steady_clock::now();
    door.HangUp();
    EXPECT_EQ(door.WaitForExit(20s), 255);
    EXPECT_LT(std::chrono::steady_clock::now() - hungUp, 1s) << "the door ended long after the hang-up";
    EXPECT_LE(door.ProcessorSeconds(), 1.0) << "processor seconds for 40 MB, start and all";
    EXPECT_GT(peak, 0);
#if !TYX_SANITIZED  // a sanitizer's shadow memory is no measure of the door's
    EXPECT_LT(peak, kMemoryBoundKilobytes) << "peak resident memory in kB";
#endif
    fs::remove_all(work);
  }
}

}  // namespace
}  // namespace tyx::testing
