// The door on a serial line (door32.sys comm type 1): the board hands over
// a terminal device, here one end of a pseudo-terminal pair whose other end
// is the caller. The caller sees the menu and quits, or hangs up; either
// way the port is left in the modes and with the flags it was found in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/hosts/door/door_caller.h"

namespace tyx::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

TEST(SerialDoor, ACallerOnASerialPortUsesTheProgramAndThePortIsLeftAsFound) {
  for (const bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "the caller hangs up at the menu" : "the caller quits from the menu");
    const fs::path work = fs::temp_directory_path() / ("tyx-serial-door-" + std::to_string(getpid()));
    fs::remove_all(work);
    int caller = -1;
    int port = -1;
    ASSERT_EQ(openpty(&caller, &port, nullptr, nullptr, nullptr), 0);
    termios found{};
    ASSERT_EQ(tcgetattr(port, &found), 0);
    const int foundFlags = fcntl(port, F_GETFL);
    {
      DoorCaller door(TYX_APPLY_BINARY, work, 1, dup(port), caller);
      ASSERT_TRUE(door.ReadUntilText("Quit")) << door.Received();
      termios running{};
      ASSERT_EQ(tcgetattr(port, &running), 0);
      EXPECT_FALSE(running.c_lflag & (ICANON | ECHO | ISIG)) << "raw while the program runs";
      EXPECT_FALSE(running.c_iflag & IXON) << "Ctrl-S and Ctrl-Q are keys";
      if (hangUp) {
        door.HangUp();
        EXPECT_EQ(door.WaitForExit(20s), 255);
      } else {
        door.Type("q");
        EXPECT_EQ(door.WaitForExit(20s), 0);
        // While the caller is still on the line: a hung-up port tells no modes.
        termios after{};
        ASSERT_EQ(tcgetattr(port, &after), 0);
        EXPECT_TRUE(SameModes(after, found));
      }
    }
    EXPECT_EQ(fcntl(port, F_GETFL), foundFlags);
    close(port);
    fs::remove_all(work);
  }
}

}  // namespace
}  // namespace tyx::testing
