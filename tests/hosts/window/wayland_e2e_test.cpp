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
#include <cstring>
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

// Where the compositor draws its pointer (weston draws it into its output)
// is settled here, never left to start-up. weston's X backend learns where
// the X pointer is when it enters its window and follows it from there by
// relative moves; whether it hears of the pointer its window maps under
// (Xvfb's starts in the middle of the screen) depends on how start-up goes,
// and under load weston drew it in the middle of its output, over the
// window. So the X pointer waits in the screen's far corner, where no
// output reaches, while the compositor starts (PointerOffTheOutput), and
// enters the output once that is up (CompositorOutput), which puts the
// compositor's pointer in the output's bottom right corner.
void PointerOffTheOutput(const std::string& display) {
  const std::string screen = Shell(display, "xdotool getdisplaygeometry");
  const int width = std::atoi(screen.c_str());
  const int height = std::atoi(screen.c_str() + screen.find(' ') + 1);
  Shell(display, "timeout 10 xdotool mousemove --sync " + std::to_string(width - 1) + " " + std::to_string(height - 1));
}

// The compositor's output on `display`: the one X window there (weston's,
// or sway's, which has no name), once it is up, with the pointer in its
// bottom right corner, which every capture blanks: the menu is black there,
// whether it fills the output or a window reaches the corner.
class CompositorOutput {
 public:
  CompositorOutput(const std::string& display, int scale) : display_(display), corner_{48 * scale, 48 * scale} {
    picture::Size size;
    for (const auto end = Clock::now() + 60s; Clock::now() < end; std::this_thread::sleep_for(100ms)) {
      const std::string found =
          Shell(display_, "xwininfo -root -children | sed -n 's/^ *\\(0x[0-9a-f]*\\) .*$/\\1/p'");
      const std::string window = found.substr(0, found.find('\n'));
      if (window.empty()) continue;
      // Only a window on the screen takes the pointer's entry.
      const std::string info = Shell(display_, "xwininfo -id " + window);
      if (info.find("Map State: IsViewable") == std::string::npos) continue;
      size = {Field(info, "Width: "), Field(info, "Height: ")};
      if (size.width > 0 && size.height > 0) {
        window_ = window;
        break;
      }
    }
    if (window_.empty()) return;
    Shell(display_, "xdotool mousemove --window " + window_ + " " + std::to_string(size.width - 1) + " " +
                        std::to_string(size.height - 1));
  }

  bool Found() const { return !window_.empty(); }
  const std::string& Window() const { return window_; }

  Picture Capture() const {
    Picture shot = ParseXwd(Shell(display_, "xwd -silent -id " + window_));
    for (int y = std::max(0, shot.height - corner_.height); y < shot.height; ++y) {
      for (int x = std::max(0, shot.width - corner_.width); x < shot.width; ++x) {
        shot.pixels[static_cast<std::size_t>(y) * shot.width + x] = 0;
      }
    }
    return shot;
  }

 private:
  static int Field(const std::string& info, const std::string& name) {
    const std::size_t at = info.find(name);
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + name.size());
  }

  std::string display_;
  picture::Size corner_;  // where the pointer is, in the output's pixels
  std::string window_;
};

// weston with its X backend on `display` (the kiosk shell shows the one
// window fullscreen), or headless without one, its socket in a private
// runtime folder.
class Compositor {
 public:
  Compositor(const std::optional<std::string>& display, const fs::path& folder) : runtime_(folder / "runtime") {
    fs::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    if (display) PointerOffTheOutput(*display);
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
  const CompositorOutput output(display.Name(), 1);
  ASSERT_TRUE(output.Found());

  WindowRun run(compositor.ForClients(), dir / "window", true);
  const std::string opened = run.AwaitTrace("window: ", 60s);
  EXPECT_NE(opened.find(" on wayland at scale 1, drawn through "), std::string::npos) << run.Stderr();
  EXPECT_NE(run.AwaitTrace("first frame", 60s), "") << run.Stderr();
  // The kiosk shell shows the window fullscreen: the picture fills the output.
  EXPECT_TRUE(AwaitPicture([&] { return output.Capture(); }, Expected(snapshots, "menu", kOutput), 60s, dir,
                           "wayland-menu"))
      << run.Stderr();
  // Keys come through the compositor too: Q ends the program.
  Shell(display.Name(), "xdotool key --window " + output.Window() + " q");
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
    PointerOffTheOutput(display);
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

// The size the window host last traced for its drawable, if it has.
std::optional<picture::Size> LastDrawable(const std::string& trace) {
  const std::size_t last = trace.rfind("window: drawable ");
  if (last == std::string::npos || trace.find('\n', last) == std::string::npos) return std::nullopt;
  const char* size = trace.c_str() + last + 17;
  const char* by = std::strchr(size, 'x');
  if (!by) return std::nullopt;
  return picture::Size{std::atoi(size), std::atoi(by + 1)};
}

// What a capture of the output showed: the menu at the window's drawable
// size, where it was, and whether a title bar was above it.
struct MenuOnOutput {
  std::optional<picture::Size> drawable;
  std::optional<picture::Rect> at;
  bool titleBar = false;
};

// Captures the output until the menu lies in it, pixel for pixel, at the
// size `drawable()` says the window is drawn at, asked anew each time (a
// tiling compositor may give the window another size once it is up, and the
// last one counts), and with `titleBar` until a title bar is above it too.
// Returns what the last capture showed, which is left in `shot`.
template <typename Drawable>
MenuOnOutput AwaitMenu(const CompositorOutput& output, const fs::path& snapshots, Drawable drawable, bool titleBar,
                       std::chrono::seconds timeout, Picture& shot) {
  MenuOnOutput shown;
  Picture expected;
  for (const auto end = Clock::now() + timeout; Clock::now() < end; std::this_thread::sleep_for(200ms)) {
    const std::optional<picture::Size> size = drawable();
    if (!size) continue;
    if (size != shown.drawable) expected = Expected(snapshots, "menu", *size).front();
    shot = output.Capture();
    shown = {size, Find(shot, expected), false};
    shown.titleBar = shown.at && TitleBarAbove(shot, *shown.at, 12);
    if (shown.at && (shown.titleBar || !titleBar) && drawable() == size) break;
  }
  return shown;
}

// Captures the output until the menu at `drawable` is no longer in it.
bool AwaitMenuGone(const CompositorOutput& output, const fs::path& snapshots, picture::Size drawable,
                   std::chrono::seconds timeout) {
  const Picture expected = Expected(snapshots, "menu", drawable).front();
  for (const auto end = Clock::now() + timeout; Clock::now() < end; std::this_thread::sleep_for(200ms)) {
    if (!Find(output.Capture(), expected)) return true;
  }
  return false;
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
      // drawn in the output's pixels. (weston places the window anywhere in
      // the 50 units it leaves free down the output, so its title bar may
      // stand partly above the output's top edge: it is not looked for.)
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
    const CompositorOutput output(display.Name(), c.scale);
    ASSERT_TRUE(output.Found()) << c.what;

    // Traced first, for the size the window is drawn at; then untraced, with
    // nothing on stderr. Each run ends once its menu is on the output.
    std::optional<picture::Size> drawable;
    {
      WindowRun run(compositor.ForClients(), folder / "traced", true);
      EXPECT_NE(run.AwaitTrace("first frame", 60s), "") << c.what << "\n" << run.Stderr();
      Picture shot;
      const MenuOnOutput shown =
          AwaitMenu(output, snapshots, [&] { return LastDrawable(run.Stderr()); }, c.titleBar, 60s, shot);
      WritePpm(folder / "screenshot.ppm", shot);
      ASSERT_TRUE(shown.at) << c.what << ": the menu is not on the compositor's output (screenshot.ppm)\n"
                            << run.Stderr();
      drawable = shown.drawable;
      if (c.drawable) {
        EXPECT_EQ(*shown.drawable, *c.drawable) << c.what;
      }
      if (c.titleBar) {
        EXPECT_TRUE(shown.titleBar) << c.what << ": no title bar above the window (screenshot.ppm)";
      }
      run.Signal(SIGTERM);
      EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << c.what << "\n" << run.Stderr();
      // The next window looks the same: this one must be off the output first.
      EXPECT_TRUE(AwaitMenuGone(output, snapshots, *drawable, 60s)) << c.what << ": the ended window stays";
    }
    {
      WindowRun run(compositor.ForClients(), folder / "quiet", false);
      Picture shot;
      const MenuOnOutput shown = AwaitMenu(output, snapshots, [&] { return drawable; }, c.titleBar, 60s, shot);
      EXPECT_TRUE(shown.at) << c.what << ": the untraced window's menu is not on the compositor's output";
      if (c.titleBar) {
        EXPECT_TRUE(shown.titleBar) << c.what << ": no title bar above the untraced window";
      }
      run.Signal(SIGTERM);
      EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << c.what << "\n" << run.Stderr();
      // No plugin's complaint, nothing but the end's own line.
      EXPECT_EQ(run.Stderr(), "^C\n") << c.what;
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
