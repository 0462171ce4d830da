#pragma once
// What the end-to-end tests of the window need: the program in a window of
// its own, the shell tools that drive the desktop, and the pictures the
// window must show, computed from the headless host's snapshots with the
// same scaler the window uses.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_shared/picture/monitor_look.h"
#include "host_shared/picture/picture_scaler.h"
#include "tests/support/binary_support.h"
#include "tests/support/default_signals.h"

namespace tyx::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

#define SKIP_WITHOUT_X_TOOLS()                                                     \
  do {                                                                             \
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {                          \
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";            \
    }                                                                              \
  } while (false)


// Where a window run shows its window: "NAME=value" sets a variable,
// "NAME" alone removes it.
using Environment = std::vector<std::string>;

// On an X display only.
inline Environment OnX(const std::string& display) { return {"DISPLAY=" + display, "WAYLAND_DISPLAY"}; }

// tyx-apply in a window, its output in files of its folder; with `trace`,
// the host's trace is in its stderr. `option` chooses the display (empty:
// the program chooses).
class WindowRun {
 public:
  WindowRun(const Environment& environment, const fs::path& directory, bool trace = false,
            const std::string& option = "--display=window")
      : WindowRun(environment, directory, trace, option.empty() ? std::vector<std::string>{} : std::vector{option}) {}
  WindowRun(const Environment& environment, const fs::path& directory, bool trace,
            const std::vector<std::string>& options)
      : directory_(directory) {
    fs::create_directories(directory);
    pid_ = fork();
    if (pid_ != 0) return;
    // The program takes the signals the tests send it, whatever this test inherited.
    TakeSentSignalsByDefault();
    if (chdir(directory.c_str()) != 0) _exit(127);
    for (const std::string& variable : environment) {
      const std::size_t equals = variable.find('=');
      if (equals == std::string::npos) {
        unsetenv(variable.c_str());
      } else {
        setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
      }
    }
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
    std::vector<char*> argv = {const_cast<char*>("tyx-apply")};
    for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    execv(TYX_APPLY_BINARY, argv.data());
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

  // Waits until the trace has a line with `text` after position `from`
  // and returns that line, or "" after the timeout.
  std::string AwaitTrace(const std::string& text, std::chrono::seconds timeout, std::size_t from = 0) const {
    for (const auto end = Clock::now() + timeout; Clock::now() < end;) {
      const std::string trace = Stderr();
      const std::size_t at = trace.find(text, from);
      const std::size_t stop = at == std::string::npos ? at : trace.find('\n', at);
      if (stop != std::string::npos) {
        const std::size_t start = trace.rfind('\n', at) == std::string::npos ? 0 : trace.rfind('\n', at) + 1;
        return trace.substr(start, stop - start);
      }
      std::this_thread::sleep_for(20ms);
    }
    return "";
  }

 private:
  fs::path directory_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

inline std::string Shell(const std::string& display, const std::string& command) {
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
inline Picture ParseXwd(const std::string& data) {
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

inline void WritePpm(const fs::path& path, const Picture& picture) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << picture.width << " " << picture.height << "\n255\n";
  for (const std::uint32_t rgb : picture.pixels) {
    file.put(static_cast<char>(rgb >> 16)).put(static_cast<char>(rgb >> 8)).put(static_cast<char>(rgb));
  }
}

inline int JsonNumber(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? -1 : std::atoi(json.c_str() + at + key.size() + 4);
}

// The headless snapshot NAME as the window shows it: scaled into the 4:3
// area of a window of `size` (or as `scaling` and `look` say). In a text
// mode the program waits for a key there, so the window may be caught with
// its blinking cursor on or off.
inline std::vector<Picture> Expected(const fs::path& snapshots, const std::string& name, picture::Size size,
                                     picture::Scaling scaling = picture::Scaling::Sharp,
                                     picture::Look look = picture::Look::Sharp) {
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
  for (const IndexedFrame& frame : frames) {
    const picture::Rect area = picture::FitPicture(size, scaling, {frame.width, frame.height});
    Picture picture{size.width, size.height, std::vector<std::uint32_t>(std::size_t(size.width) * size.height, 0)};
    std::uint32_t* topLeft = picture.pixels.data() + std::size_t(area.y) * size.width + area.x;
    if (look == picture::Look::Monitor && picture::MonitorLookFits({frame.width, frame.height}, {area.width, area.height})) {
      picture::MonitorScaler().Scale(frame, {area.width, area.height}, topLeft, size.width);
    } else {
      picture::PictureScaler().Scale(frame, {area.width, area.height}, topLeft, size.width);
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

// Captures with `capture` until it shows one of `expected`; on failure
// leaves the last capture and the expectation as PPM files in `folder`.
template <typename Capture>
bool AwaitPicture(Capture capture, const std::vector<Picture>& expected, std::chrono::seconds timeout,
                  const fs::path& folder, const std::string& name) {
  const auto end = Clock::now() + timeout;
  Picture shot;
  do {
    shot = capture();
    for (const Picture& picture : expected) {
      if (shot == picture) return true;
    }
    std::this_thread::sleep_for(100ms);
  } while (Clock::now() < end);
  WritePpm(folder / (name + "-window.ppm"), shot);
  WritePpm(folder / (name + "-expected.ppm"), expected.front());
  return false;
}

}  // namespace tyx::testing
