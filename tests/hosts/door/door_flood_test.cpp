// A caller who floods the door: tens of megabytes of letters at a prompt
// are taken only as fast as the program takes them, and what it cannot use
// is dropped, so the door's memory stays small; a hang-up right after the
// flood still ends the door, without it first working through what was
// left in the line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/hosts/door/door_caller.h"

namespace tyx::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t kFloodBytes = 40u << 20;
// Far above what the door needs (a few megabytes of its own and its shared
// libraries), far below what piling the flood up costs (hundreds).
constexpr long kMemoryBoundKilobytes = 48 * 1024;

TEST(DoorFlood, FortyMegabytesAtAPromptCostLittleAndAHangUpAfterThemEndsTheDoor) {
  const fs::path work = fs::temp_directory_path() / ("tyx-door-flood-" + std::to_string(getpid()));
  fs::remove_all(work);
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  DoorCaller door(TYX_APPLY_BINARY, work, 2, ends[0], ends[1]);
  ASSERT_TRUE(door.ReadUntilText("Quit")) << door.Received();
  door.StartQuestionnaire();

  const std::string chunk(64 * 1024, 'x');
  for (std::size_t sent = 0; sent < kFloodBytes; sent += chunk.size()) door.Type(chunk);
  const long peak = door.PeakKilobytes();
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(20s), 255) << "the door went on after the caller hung up";
  EXPECT_GT(peak, 0);
#if !TYX_SANITIZED  // a sanitizer's shadow memory is no measure of the door's
  EXPECT_LT(peak, kMemoryBoundKilobytes) << "peak resident memory in kB";
#endif
  fs::remove_all(work);
}

}  // namespace
}  // namespace tyx::testing
