// The program in a window on a Wayland compositor with no X display in its
// environment: weston runs on a private Xvfb (its X backend shows the
// compositor's output in an X window), and xwd captures that output, which
// must show the menu exactly as the shared scaler computes it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/window/virtual_display.h"
#include "tests/hosts/window/window_e2e_support.h"
#include "tests/support/binary_support.h"

namespace tyx::testing {
namespace {

constexpr picture::Size kOutput{1280, 960};

// weston with its X backend on `display` (the kiosk shell shows the one
// window fullscreen), or headless without one, its socket in a private
// runtime folder.
class Compositor {
 public:
  Compositor(const std::optional<std::string>& display, const fs::path& folder) : runtime_(folder / "runtime") {
    fs::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    pid_ = fork();
    if (pid_ == 0) {
      const int log = open((folder / "weston.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      if (!display) {
        unsetenv("DISPLAY");
        execlp("weston", "weston", "--backend=headless-backend.so", "--socket=tyx-test", "--idle-time=0",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      setenv("DISPLAY", display->c_str(), 1);
      const std::string width = "--width=" + std::to_string(kOutput.width);
      const std::string height = "--height=" + std::to_string(kOutput.height);
      execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", "--shell=kiosk-shell.so",
             width.c_str(), height.c_str(), "--socket=tyx-test", "--idle-time=0", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (const auto end = Clock::now() + 60s; Clock::now() < end && !fs::exists(runtime_ / "tyx-test");) {
      std::this_thread::sleep_for(50ms);
    }
  }
  ~Compositor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  bool Ready() const { return fs::exists(runtime_ / "tyx-test"); }
  // The program's environment: the compositor, and no X display.
  Environment ForClients() const {
    return {"DISPLAY", "WAYLAND_DISPLAY=tyx-test", "XDG_RUNTIME_DIR=" + runtime_.string()};
  }

 private:
  fs::path runtime_;
  pid_t pid_ = -1;
};

TEST(WaylandEndToEnd, TheMenuShowsOnACompositorWithoutX) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd", "weston"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path dir = FreshDirectory("wayland-e2e");
  const fs::path snapshots = dir / "headless/snapshots";
  fs::create_directories(dir / "headless");
  const RunResult headless =
      RunBinary({"--display=headless", "--keys={Snap:menu}q", "--snapshots=" + snapshots.string()}, dir / "headless");
  ASSERT_EQ(headless.exitCode, 0) << headless.output;

  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  Compositor compositor(display.Name(), dir);
  ASSERT_TRUE(compositor.Ready()) << ReadFile(dir / "weston.log");
  const std::string output = Shell(display.Name(), "xdotool search --class '^Weston Compositor$'");
  const std::string outputWindow = output.substr(0, output.find('\n'));
  ASSERT_FALSE(outputWindow.empty());
  // The compositor draws its pointer over the window: it goes to the
  // output's bottom right corner, where the menu is black.
  constexpr picture::Size kPointerCorner{48, 48};
  Shell(display.Name(), "xdotool mousemove --window " + outputWindow + " " + std::to_string(kOutput.width - 1) + " " +
                            std::to_string(kOutput.height - 1));

  WindowRun run(compositor.ForClients(), dir / "window", true);
  const std::string opened = run.AwaitTrace("window: ", 60s);
  EXPECT_NE(opened.find(" on wayland at scale 1, drawn through "), std::string::npos) << run.Stderr();
  EXPECT_NE(run.AwaitTrace("first frame", 60s), "") << run.Stderr();
  const auto capture = [&] {
    Picture shot = ParseXwd(Shell(display.Name(), "xwd -silent -id " + outputWindow));
    for (int y = shot.height - kPointerCorner.height; y >= 0 && y < shot.height; ++y) {
      for (int x = shot.width - kPointerCorner.width; x >= 0 && x < shot.width; ++x) {
        shot.pixels[static_cast<std::size_t>(y) * shot.width + x] = 0;
      }
    }
    return shot;
  };
  // The kiosk shell shows the window fullscreen: the picture fills the output.
  EXPECT_TRUE(AwaitPicture(capture, Expected(snapshots, "menu", kOutput), 60s, dir, "wayland-menu"))
      << run.Stderr();
  // Keys come through the compositor too: Q ends the program.
  Shell(display.Name(), "xdotool key --window " + outputWindow + " q");
  EXPECT_EQ(run.WaitExit(60s), std::optional<int>(0)) << run.Stderr();
  if (!HasFailure()) fs::remove_all(dir);  // else kept for a look
}

// A headless compositor has no input seat, and SDL's Wayland driver would
// crash while starting there: the window is refused with a reason instead,
// and without --display the program looks for a terminal.
TEST(WaylandEndToEnd, ACompositorWithoutASeatIsRefusedWithExit64) {
  if (!HaveTool("weston")) GTEST_SKIP() << "weston is not installed";
  const fs::path dir = FreshDirectory("wayland-seatless");
  Compositor compositor(std::nullopt, dir);
  ASSERT_TRUE(compositor.Ready()) << ReadFile(dir / "weston.log");
  const std::string noSeat = "offers no input seat, so a window there could take no keys";
  const struct {
    const char* option;
    std::vector<std::string> says;
  } cases[] = {
      {"--display=window", {noSeat}},
      // Its stdin is no terminal either; the reason the window failed is kept.
      {"", {"no window opens (", noSeat, ") and there is no terminal to show the program on"}},
  };
  for (const auto& c : cases) {
    WindowRun run(compositor.ForClients(), dir / (*c.option ? "window" : "automatic"), false, c.option);
    EXPECT_EQ(run.WaitExit(60s), std::optional<int>(64)) << c.option << "\n" << run.Stderr();
    for (const std::string& part : c.says) {
      EXPECT_NE(run.Stderr().find(part), std::string::npos) << c.option << "\n" << run.Stderr();
    }
  }
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace tyx::testing
