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

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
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

// A compositor of another kind, with its own shell: weston's desktop shell,
// which draws no title bars (libdecor's plugin draws the window's), or
// sway, which draws them itself (server-side decorations), on `display`.
// sway refuses to run as root, so there it runs as nobody.
class DesktopCompositor {
 public:
  enum class Kind { WestonDesktop, Sway };
  // weston's output is `size` in the desktop's units, at `scale`.
  DesktopCompositor(Kind kind, const std::string& display, const fs::path& folder, picture::Size size = {1600, 1200},
                    int scale = 1)
      : runtime_(folder / "runtime") {
    fs::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    chmod(folder.c_str(), 0755);
    const bool asNobody = kind == Kind::Sway && geteuid() == 0;
    if (asNobody) {
        for (const fs::path& path : {folder, runtime_}) {
        if (chown(path.c_str(), 65534, 65534) != 0) std::perror("chown");
      }
    }
    // No panel over the top of the output, where a window's title bar may be.
    std::ofstream(folder / "weston.ini") << "[shell]\npanel-position=none\n";
    std::ofstream(folder / "sway.config") << "default_border normal\noutput * mode 1280x960\n";
    pid_ = fork();
    if (pid_ == 0) {
      const int log = open((folder / "compositor.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
      setenv("DISPLAY", display.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      if (kind == Kind::WestonDesktop) {
        const std::string config = "--config=" + (folder / "weston.ini").string();
        const std::string width = "--width=" + std::to_string(size.width);
        const std::string height = "--height=" + std::to_string(size.height);
        const std::string scaled = "--scale=" + std::to_string(scale);
        execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", "--shell=desktop-shell.so", config.c_str(),
               width.c_str(), height.c_str(), scaled.c_str(), "--socket=tyx-test", "--idle-time=0",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      setenv("HOME", folder.c_str(), 1);
      setenv("WLR_BACKENDS", "x11", 1);
      setenv("WLR_RENDERER", "pixman", 1);
      setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
      const std::string config = (folder / "sway.config").string();
      if (asNobody) {
        execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sway", "-c", config.c_str(),
               static_cast<char*>(nullptr));
      } else {
        execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    for (const auto end = Clock::now() + 60s; Clock::now() < end && Socket().empty();) std::this_thread::sleep_for(50ms);
  }
  ~DesktopCompositor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  DesktopCompositor(const DesktopCompositor&) = delete;
  DesktopCompositor& operator=(const DesktopCompositor&) = delete;

  // The compositor's socket in the runtime folder, once it is there.
  std::string Socket() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime_, error)) {
      const std::string name = entry.path().filename().string();
      if ((name == "tyx-test" || name.rfind("wayland-", 0) == 0) && entry.path().extension() != ".lock") return name;
    }
    return "";
  }
  Environment ForClients() const {
    return {"DISPLAY", "WAYLAND_DISPLAY=" + Socket(), "XDG_RUNTIME_DIR=" + runtime_.string()};
  }

 private:
  fs::path runtime_;
  pid_t pid_ = -1;
};

// Where `part` lies in `whole`, if it does, pixel for pixel.
std::optional<picture::Rect> Find(const Picture& whole, const Picture& part) {
  std::size_t key = 0;  // a lit pixel of the part, checked first
  while (key < part.pixels.size() && part.pixels[key] == 0) ++key;
  if (key == part.pixels.size()) return std::nullopt;
  const int keyX = static_cast<int>(key % part.width), keyY = static_cast<int>(key / part.width);
  for (int y = 0; y + part.height <= whole.height; ++y) {
    for (int x = 0; x + part.width <= whole.width; ++x) {
      if (whole.pixels[std::size_t(y + keyY) * whole.width + x + keyX] != part.pixels[key]) continue;
      bool same = true;
      for (int row = 0; row < part.height && same; ++row) {
        same = std::equal(part.pixels.begin() + std::ptrdiff_t(row) * part.width,
                          part.pixels.begin() + std::ptrdiff_t(row + 1) * part.width,
                          whole.pixels.begin() + std::ptrdiff_t(y + row) * whole.width + x);
      }
      if (same) return picture::Rect{x, y, part.width, part.height};
    }
  }
  return std::nullopt;
}

// Whether the `rows` rows above `area` are a title bar: most of their pixels
// one colour that is not black (weston's background is a pattern).
bool TitleBarAbove(const Picture& shot, picture::Rect area, int rows) {
  if (area.y < rows) return false;
  std::map<std::uint32_t, int> colours;
  for (int y = area.y - rows; y < area.y; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) ++colours[shot.pixels[std::size_t(y) * shot.width + x]];
  }
  const auto most = std::max_element(colours.begin(), colours.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return most->first != 0 && most->second * 10 >= rows * area.width * 6;
}

TEST(WaylandEndToEnd, TheWindowHasATitleBarWithAndWithoutServerSideDecorations) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd", "weston"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path dir = FreshDirectory("wayland-title-bars");
  const fs::path snapshots = dir / "headless/snapshots";
  fs::create_directories(dir / "headless");
  const RunResult headless =
      RunBinary({"--display=headless", "--keys={Snap:menu}q", "--snapshots=" + snapshots.string()}, dir / "headless");
  ASSERT_EQ(headless.exitCode, 0) << headless.output;
  const struct {
    const char* what;
    DesktopCompositor::Kind kind;
    const char* tool;
    picture::Size output;  // weston's, in the desktop's units
    int scale;
    std::optional<picture::Size> drawable;  // where the compositor does not choose it
    bool titleBar;
  } cases[] = {
      {"weston, libdecor's title bar", DesktopCompositor::Kind::WestonDesktop, "weston", {1600, 1200}, 1,
       picture::Size{1280, 960}, true},
      // 1000x750 in the desktop's units, as on a 1280x800 desktop at scale 1,
      // drawn in the output's pixels. (libdecor's plugin draws its title bar
      // there cut in two, so it is not looked for.)
      {"weston at scale 2", DesktopCompositor::Kind::WestonDesktop, "weston", {1280, 800}, 2,
       picture::Size{2000, 1500}, false},
      {"sway, its own title bar", DesktopCompositor::Kind::Sway, "sway", {}, 1, std::nullopt, true},
  };
  for (const auto& c : cases) {
    if (!HaveTool(c.tool)) continue;
    const fs::path folder = dir / c.what;
    fs::create_directories(folder);
    VirtualDisplay display("3200x2200x24");
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    DesktopCompositor compositor(c.kind, display.Name(), folder, c.output, c.scale);
    ASSERT_FALSE(compositor.Socket().empty()) << c.what << "\n" << ReadFile(folder / "compositor.log");
    // The compositor's output: the one X window on the display (sway's has
    // no name).
    std::string output;
    for (const auto end = Clock::now() + 30s; output.empty() && Clock::now() < end;) {
      const std::string found =
          Shell(display.Name(), "xwininfo -root -children | sed -n 's/^ *\\(0x[0-9a-f]*\\) .*$/\\1/p'");
      output = found.substr(0, found.find('\n'));
      if (output.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(output.empty()) << c.what;

    // Traced on a second run only: the first one's stderr must stay empty.
    for (const bool trace : {false, true}) {
      WindowRun run(compositor.ForClients(), folder / (trace ? "traced" : "quiet"), trace);
      std::string drawable;
      if (trace) {
        EXPECT_NE(run.AwaitTrace("first frame", 60s), "") << c.what << "\n" << run.Stderr();
        // A tiling compositor gives the window its size once it is up: the last one counts.
        std::this_thread::sleep_for(2s);
        const std::string trace = run.Stderr();
        const std::size_t last = trace.rfind("drawable ");
        ASSERT_NE(last, std::string::npos) << c.what << "\n" << trace;
        drawable = trace.substr(last + 9, trace.find('\n', last) - last - 9);
      } else {
        std::this_thread::sleep_for(3s);
      }
      if (trace) {
        const int width = std::atoi(drawable.c_str());
        const int height = std::atoi(drawable.c_str() + drawable.find('x') + 1);
        if (c.drawable) {
          EXPECT_EQ((picture::Size{width, height}), *c.drawable) << c.what;
        }
        const Picture expected = Expected(snapshots, "menu", {width, height}).front();
        std::optional<picture::Rect> at;
        Picture shot;
        for (const auto end = Clock::now() + 30s; !at && Clock::now() < end;) {
          shot = ParseXwd(Shell(display.Name(), "xwd -silent -id " + output));
          at = Find(shot, expected);
          if (!at) std::this_thread::sleep_for(200ms);
        }
        WritePpm(folder / "screenshot.ppm", shot);
        ASSERT_TRUE(at) << c.what << ": the menu is not on the compositor's output (screenshot.ppm)";
        if (c.titleBar) {
          EXPECT_TRUE(TitleBarAbove(shot, *at, 12)) << c.what << ": no title bar above the window (screenshot.ppm)";
        }
      }
      run.Signal(SIGTERM);
      EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << c.what << "\n" << run.Stderr();
      // No plugin's complaint, nothing but the end's own line.
      if (!trace) {
        EXPECT_EQ(run.Stderr(), "^C\n") << c.what;
      }
    }
  }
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
