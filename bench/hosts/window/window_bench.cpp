// What the window costs: starts its own Xvfb, runs tyx-apply in a window
// and measures, for the plain framebuffer and for SDL's OpenGL-backed one,
//   - the wall time from starting the process to its first presented frame
//     (the host prints it with TYX_WINDOW_TRACE=1), the median of 5 starts;
//   - the CPU time it uses over 10 s of waiting at the menu;
//   - its peak resident memory.
// Usage: tyx_window_bench [seconds of waiting, default 10]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/process_figures.h"
#include "tests/hosts/window/virtual_display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFirstFrameTargetMs = 250;
constexpr double kCpuTargetPercent = 1;
constexpr double kMemoryTargetMb = 40;

struct Child {
  pid_t pid = -1;
  int stderrFd = -1;
};

Child StartProgram(const std::string& display, const char* acceleration) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("TYX_WINDOW_TRACE", "1", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", acceleration, 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(fds[1], 2);
    execl(TYX_APPLY_BINARY, "tyx-apply", "--display=window", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Reads the child's stderr until the first-frame line; false after 10 s.
bool AwaitFirstFrame(const Child& child) {
  std::string text;
  pollfd wait{child.stderrFd, POLLIN, 0};
  char buffer[512];
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (text.find("first frame") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t n = read(child.stderrFd, buffer, sizeof buffer);
    if (n <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

double CpuSeconds(pid_t pid) {
  return static_cast<double>(tyx::bench::CpuTicks(pid)) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Ends the program as closing its window does; returns its peak RSS in MB.
double Stop(const Child& child) {
  kill(child.pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child.pid, &status, 0, &usage);
  close(child.stderrFd);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const char* Verdict(bool ok) { return ok ? "ok" : "OVER TARGET"; }

}  // namespace

int main(int argc, char** argv) {
  const int waitSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const tyx::testing::VirtualDisplay virtualDisplay;
  const std::string& display = virtualDisplay.Name();
  if (display.empty()) {
    std::fprintf(stderr, "tyx_window_bench: cannot start Xvfb\n");
    return 2;
  }
  bool allOk = true;
  const struct {
    const char* name;
    const char* acceleration;
  } setups[] = {{"framebuffer (default)", "0"}, {"OpenGL framebuffer", "1"}};
  for (const auto& setup : setups) {
    std::vector<double> firstFrames;
    double peakMb = 0;
    for (int run = 0; run < 5; ++run) {
      const auto start = Clock::now();
      const Child child = StartProgram(display, setup.acceleration);
      if (!AwaitFirstFrame(child)) {
        std::fprintf(stderr, "tyx_window_bench: %s: no first frame\n", setup.name);
        Stop(child);
        allOk = false;
        break;
      }
      firstFrames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      peakMb = std::max(peakMb, Stop(child));
    }
    if (firstFrames.empty()) continue;
    std::sort(firstFrames.begin(), firstFrames.end());
    const double firstFrameMs = firstFrames[firstFrames.size() / 2];

    const Child child = StartProgram(display, setup.acceleration);
    AwaitFirstFrame(child);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let the start settle
    const double before = CpuSeconds(child.pid);
    std::this_thread::sleep_for(std::chrono::seconds(waitSeconds));
    const double cpuPercent = (CpuSeconds(child.pid) - before) * 100.0 / waitSeconds;
    peakMb = std::max(peakMb, Stop(child));

    const bool frameOk = firstFrameMs < kFirstFrameTargetMs;
    const bool cpuOk = cpuPercent < kCpuTargetPercent;
    const bool memoryOk = peakMb < kMemoryTargetMb;
    allOk = allOk && frameOk && cpuOk && memoryOk;
    std::printf("%s\n", setup.name);
    std::printf("  first frame      %7.1f ms   (median of %zu; target < %.0f ms)  %s\n", firstFrameMs,
                firstFrames.size(), kFirstFrameTargetMs, Verdict(frameOk));
    std::printf("  CPU at the menu  %7.2f %%    (over %d s; target < %.0f %%)        %s\n", cpuPercent, waitSeconds,
                kCpuTargetPercent, Verdict(cpuOk));
    std::printf("  peak memory      %7.1f MB   (target < %.0f MB)                  %s\n", peakMb, kMemoryTargetMb,
                Verdict(memoryOk));
  }
  return allOk ? 0 : 1;
}
