// The real program in a window on a virtual X display of its own: xdotool
// types the keys, xwd captures the window, and every captured moment must
// equal, pixel for pixel, the headless host's picture of the same moment
// scaled as the window scales it (window_picture.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/picture/picture_scaler.h"
#include "tests/binary_support.h"
#include "tests/window/virtual_display.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

#define SKIP_WITHOUT_X_TOOLS()                                                     \
  do {                                                                             \
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {                          \
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";            \
    }                                                                              \
  } while (false)


// tyx-apply in a window, its output in files of its folder.
class WindowRun {
 public:
  WindowRun(const std::string& display, const fs::path& directory, bool trace = false) : directory_(directory) {
    fs::create_directories(directory);
    pid_ = fork();
    if (pid_ != 0) return;
    if (chdir(directory.c_str()) != 0) _exit(127);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    if (trace) setenv("TYX_WINDOW_TRACE", "1", 1);
    // The X libraries keep allocations until exit; the leak checker of a
    // sanitizer build would count them.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execl(TYX_APPLY_BINARY, "tyx-apply", "--display=window", static_cast<char*>(nullptr));
    _exit(127);
  }
  ~WindowRun() {
    if (pid_ <= 0 || exitCode_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  void Signal(int signal) const { kill(pid_, signal); }

  std::optional<int> WaitExit(std::chrono::seconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!exitCode_ && Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(50ms);
      }
    }
    return exitCode_;
  }

  std::string Stderr() const { return ReadFile(directory_ / "stderr.txt"); }

 private:
  fs::path directory_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

std::string Shell(const std::string& display, const std::string& command) {
  std::string output;
  FILE* pipe = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return output;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  bool operator==(const Picture&) const = default;
};

// The window's content from an xwd dump (a big-endian header, the colour
// map, then the pixels in the server's byte order).
Picture ParseXwd(const std::string& data) {
  const auto word = [&](std::size_t field) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + field * 4;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  };
  if (data.size() < 100) return {};
  const std::uint32_t headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
  const std::uint32_t bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
  const std::uint32_t masks[3] = {word(14), word(15), word(16)};
  const std::size_t start = headerSize + std::size_t{colours} * 12;
  if (bitsPerPixel != 32 || data.size() < start + std::size_t{bytesPerLine} * height) return {};
  Picture picture{static_cast<int>(width), static_cast<int>(height), {}};
  picture.pixels.reserve(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + start + std::size_t{y} * bytesPerLine;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * 4;
      const std::uint32_t value = byteOrder == 0 ? (p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24))
                                                 : ((std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
      std::uint32_t rgb = 0;
      for (const std::uint32_t mask : masks) rgb = (rgb << 8) | ((value & mask) >> __builtin_ctz(mask));
      picture.pixels.push_back(rgb);
    }
  }
  return picture;
}

void WritePpm(const fs::path& path, const Picture& picture) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << picture.width << " " << picture.height << "\n255\n";
  for (const std::uint32_t rgb : picture.pixels) {
    file.put(static_cast<char>(rgb >> 16)).put(static_cast<char>(rgb >> 8)).put(static_cast<char>(rgb));
  }
}

int JsonNumber(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? -1 : std::atoi(json.c_str() + at + key.size() + 4);
}

// The headless snapshot NAME as the window shows it: scaled into the 4:3
// area of a window of `size`. In a text mode the program waits for a key
// there, so the window may be caught with its blinking cursor on or off.
std::vector<Picture> Expected(const fs::path& snapshots, const std::string& name, picture::Size size) {
  std::vector<IndexedFrame> frames = {ReadIndexedPng(snapshots / (name + ".png"))};
  const std::string json = ReadFile(snapshots / (name + ".json"));
  if (json.find("\"mode\": \"text\"") != std::string::npos) {
    const int column = JsonNumber(json, "column") - 1, row = JsonNumber(json, "row") - 1;
    const int rows = JsonNumber(json, "rows");
    // The cursor takes the foreground colour of its cell.
    std::size_t at = json.find("\"attributes\": [");
    for (int r = 0; r <= row && at != std::string::npos; ++r) at = json.find("\n  \"", at + 1);
    const std::string hex = at == std::string::npos ? "" : json.substr(at + 4 + column * 2, 2);
    IndexedFrame cursor = frames[0];
    const int cell = cursor.height / rows;
    const int firstLine = cell == 16 ? 13 : 6;
    const auto colour = static_cast<std::uint8_t>(std::stoi(hex, nullptr, 16) & 0x0F);
    for (int y = firstLine; y < firstLine + 2; ++y) {
      for (int x = 0; x < 8; ++x) cursor.pixels[static_cast<std::size_t>(row * cell + y) * cursor.width + column * 8 + x] = colour;
    }
    frames.push_back(cursor);
  }
  std::vector<Picture> pictures;
  const picture::Rect area = picture::FitPicture(size);
  for (const IndexedFrame& frame : frames) {
    Picture picture{size.width, size.height, std::vector<std::uint32_t>(std::size_t(size.width) * size.height, 0)};
    picture::PictureScaler().Scale(frame, {area.width, area.height},
                                  picture.pixels.data() + std::size_t(area.y) * size.width + area.x, size.width);
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

class Desktop {
 public:
  explicit Desktop(const VirtualDisplay& display) : display_(display.Name()) {}

  // Waits for the program's window and gives it the keyboard.
  bool FindWindow() {
    const std::string found = Shell(display_, "timeout 30 xdotool search --sync --name '^TyX Apply$'");
    window_ = found.substr(0, found.find('\n'));
    if (window_.empty()) return false;
    Shell(display_, "timeout 10 xdotool windowfocus --sync " + window_);
    return true;
  }
  // Moved to the corner first: xwd captures only what is on the screen.
  void Resize(picture::Size size) const {
    Shell(display_, "xdotool windowmove " + window_ + " 0 0 windowsize " + window_ + " " +
                        std::to_string(size.width) + " " + std::to_string(size.height));
  }
  void Key(const std::string& keys) const { Shell(display_, "xdotool key --delay 40 " + keys); }
  void Type(const std::string& text) const { Shell(display_, "xdotool type --delay 40 " + ShellQuote(text)); }
  Picture Capture() const { return ParseXwd(Shell(display_, "xwd -silent -id " + window_)); }

  // Captures the window until it shows one of `expected`; on failure leaves
  // the last capture and the expectation as PPM files in `folder`.
  bool Await(const std::vector<Picture>& expected, std::chrono::seconds timeout, const fs::path& folder,
             const std::string& name) const {
    const auto end = Clock::now() + timeout;
    Picture shot;
    do {
      shot = Capture();
      for (const Picture& picture : expected) {
        if (shot == picture) return true;
      }
      std::this_thread::sleep_for(100ms);
    } while (Clock::now() < end);
    WritePpm(folder / (name + "-window.ppm"), shot);
    WritePpm(folder / (name + "-expected.ppm"), expected.front());
    return false;
  }

 private:
  std::string display_;
  std::string window_;
};

struct Answer {
  const char* text;
  const char* script;  // as the headless key script types it
};

TEST(WindowEndToEnd, TheProgramInAWindowShowsWhatTheHeadlessHostShows) {
  SKIP_WITHOUT_X_TOOLS();
  const fs::path dir = FreshDirectory("window-e2e");
  const fs::path snapshots = dir / "headless/snapshots";
  const std::vector<std::string> answers = {"Ada",  "ADA",   "Sverige", "23", "f", "TyX", "none",
                                            "coder", "5 \xC3\xA5r", "to code", "demos", "fun"};
  const std::string email = "ada@example.org";

  // The same keys through the headless host, with snapshots of the moments
  // the window is checked at.
  std::string script = "{Snap:menu}b{Snap:info}x{F7}";
  for (const std::string& answer : answers) script += answer + "{Enter}";
  script += "y" + email + "{Enter}{Snap:closing}{PgDn}";
  fs::create_directories(dir / "headless");
  const RunResult headless =
      RunBinary({"--display=headless", "--keys=" + script, "--snapshots=" + snapshots.string()}, dir / "headless");
  ASSERT_EQ(headless.exitCode, 0) << headless.output;
  const std::string report = ReadFile(dir / "headless/apply.nfo");
  ASSERT_NE(report.find("ada@example.org"), std::string::npos) << report;

  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  WindowRun run(display.Name(), dir / "window");
  Desktop desktop(display);
  ASSERT_TRUE(desktop.FindWindow()) << run.Stderr();
  const Picture first = desktop.Capture();
  ASSERT_EQ(first.width, 1280);
  ASSERT_EQ(first.height, 960);
  const picture::Size size{first.width, first.height};

  EXPECT_TRUE(desktop.Await(Expected(snapshots, "menu", size), 30s, dir, "menu"));
  // Resized, the window redraws by itself: 4:3 between black bars.
  desktop.Resize({1600, 1000});
  EXPECT_TRUE(desktop.Await(Expected(snapshots, "menu", {1600, 1000}), 30s, dir, "menu-resized"));
  desktop.Resize(size);
  EXPECT_TRUE(desktop.Await(Expected(snapshots, "menu", size), 30s, dir, "menu-again"));
  desktop.Key("b");
  EXPECT_TRUE(desktop.Await(Expected(snapshots, "info", size), 30s, dir, "info"));
  // Typed ahead: the program takes each key when it asks for one.
  desktop.Key("x F7");
  for (const std::string& answer : answers) {
    desktop.Type(answer);
    desktop.Key("Return");
  }
  desktop.Type("y" + email);
  desktop.Key("Return");
  // Every prompt types out in real time: about 80 seconds.
  EXPECT_TRUE(desktop.Await(Expected(snapshots, "closing", size), 180s, dir, "closing"));
  desktop.Key("Next");
  EXPECT_EQ(run.WaitExit(60s), std::optional<int>(0)) << run.Stderr();
  EXPECT_EQ(ReadFile(dir / "window/apply.nfo"), report);
  if (!HasFailure()) fs::remove_all(dir);  // else kept for a look
}

TEST(WindowEndToEnd, CtrlBreakAndClosingEndTheProgramWith255) {
  SKIP_WITHOUT_X_TOOLS();
  const struct {
    const char* what;
    const char* keys;
    bool close;  // then the desktop closes the window
  } cases[] = {
      {"Ctrl+C", "ctrl+c", false},
      {"Ctrl+Break", "ctrl+Pause", false},
      {"closing", nullptr, true},
      {"closing in a pause", "q", true},  // the farewell pauses 1.6 s first
  };
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const fs::path dir = FreshDirectory("window-break");
  for (const auto& c : cases) {
    WindowRun run(display.Name(), dir / c.what, true);
    Desktop desktop(display);
    ASSERT_TRUE(desktop.FindWindow()) << c.what;
    // The menu is up once the first frame is.
    for (auto end = Clock::now() + 20s; Clock::now() < end && run.Stderr().find("first frame") == std::string::npos;) {
      std::this_thread::sleep_for(50ms);
    }
    if (c.keys) desktop.Key(c.keys);
    if (c.keys && c.close) std::this_thread::sleep_for(300ms);
    if (c.close) run.Signal(SIGTERM);  // SDL turns it into the same quit as closing the last window
    EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << c.what << "\n" << run.Stderr();
    EXPECT_NE(run.Stderr().find("\n^C\n"), std::string::npos) << c.what << "\n" << run.Stderr();
    EXPECT_FALSE(fs::exists(dir / c.what / "apply.nfo")) << c.what;
  }
  if (!HasFailure()) fs::remove_all(dir);  // else kept for a look
}

TEST(WindowEndToEnd, KeysReachTheProgramAsThePcsCodes) {
  SKIP_WITHOUT_X_TOOLS();
  if (!HaveTool("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
  // Typed at the menu, which ignores all of them; the host's trace names
  // every key it hands the program.
  const struct {
    const char* layout;
    const char* xdotool;  // its arguments
    const char* trace;
  } cases[] = {
      {"us", "key F7", "key 0 65"},
      {"us", "key F11", "key 0 133"},
      {"us", "key Next", "key 0 81"},
      {"us", "key alt+x", "key 0 45"},
      {"us", "key Alt_R+x", "key 0 45"},
      {"us", "key ctrl+d", "key 4"},
      {"us", "key Escape", "key 27"},
      {"us", "type \xC3\xA9", "key 130"},  // é
      {"de", "key ISO_Level3_Shift+q", "key 64"},  // AltGr+Q on a German keyboard: @
      {"de", "key alt+x", "key 0 45"},
      {"de", "key Return", "key 13"},  // after the menu redraws: the program runs on
  };
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const fs::path dir = FreshDirectory("window-keys");
  WindowRun run(display.Name(), dir, true);
  Desktop desktop(display);
  ASSERT_TRUE(desktop.FindWindow());
  std::string layout;
  std::size_t seen = 0;
  for (const auto& c : cases) {
    if (layout != c.layout) {
      layout = c.layout;
      Shell(display.Name(), std::string("setxkbmap ") + c.layout);
    }
    Shell(display.Name(), std::string("xdotool ") + c.xdotool);
    // Wait for the trace line; each key gives exactly one.
    std::string found;
    for (auto end = Clock::now() + 10s; Clock::now() < end;) {
      const std::string text = run.Stderr();
      const std::size_t at = text.find("window: key", seen);
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        const std::size_t start = at + 8, stop = text.find('\n', at);
        found = text.substr(start, stop - start);
        seen = stop;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(found, c.trace) << c.layout << " " << c.xdotool;
  }
  desktop.Key("ctrl+c");
  EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << run.Stderr();
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(WindowEndToEnd, WithoutADisplayTheWindowIsRefusedWithExit64) {
  const struct {
    const char* display;  // none: unset
    const char* says;
  } cases[] = {{nullptr, "no graphical display"}, {":4711", "cannot reach the graphical display"}};
  // D-Bus, which SDL starts with its video, leaks a buffer when the display
  // is not there; the sanitizer build's leak checker would count it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer = "ASAN_OPTIONS=" + ShellQuote(std::string(asan ? asan : "") + ":detect_leaks=0");
  for (const auto& c : cases) {
    const std::string environment = "timeout 30 env -u WAYLAND_DISPLAY " +
                                    (c.display ? sanitizer + " DISPLAY=" + c.display : "-u DISPLAY " + sanitizer);
    std::string output;
    FILE* pipe = popen((environment + " " + ShellQuote(TYX_APPLY_BINARY) + " --display=window 2>&1 </dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 64) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace tyx::testing
