// What the terminal host costs: the bytes it sends for a whole scripted
// questionnaire and per type-out step (on the virtual clock, through the
// same painter the host uses), and, for the real binary on a pseudo
// terminal, the time to the first drawn menu, the CPU it uses while it waits
// at the menu and its peak memory. Prints one line per figure with its goal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/program_session.h"
#include "bench/support/process_figures.h"
#include "tests/host_shared/terminal/recording_host.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/memory_output.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A whole questionnaire with the longest prompts the answers allow.
constexpr const char* kQuestionnaire =
    "aZark{Enter}ZK{Enter}Sweden{Enter}17{Enter}m{Enter}none{Enter}Fairlight, Razor 1911{Enter}"
    "coding and graphics{Enter}3 years{Enter}fun{Enter}friends{Enter}the scene{Enter}"
    "nno mail, call the board{Enter}xq";

struct Bytes {
  std::size_t total = 0;
  std::size_t steps = 0;
  std::size_t stepBytes = 0;
  std::size_t largestStep = 0;
};

Bytes MeasureBytes(bool trueColour) {
  tyx::PainterOptions options;
  options.trueColour = trueColour;
  tyx::testing::RecordingHost host(kQuestionnaire, 80, 60, options);
  tyx::testing::MemoryFileSystem files;
  tyx::testing::MemoryOutput output;
  tyx::RunProgramSession(host, files, output);
  Bytes bytes;
  bool first = true;
  for (const auto& paint : host.paints()) {
    bytes.total += paint.bytes.size();
    // A type-out step paints for its 160 ms pause; the first step of each
    // line also brings the mode switch or the line's new row.
    if (paint.pauseMs == 160 && !paint.bytes.empty()) {
      if (first) {
        first = false;
        continue;
      }
      ++bytes.steps;
      bytes.stepBytes += paint.bytes.size();
      bytes.largestStep = std::max(bytes.largestStep, paint.bytes.size());
    }
  }
  return bytes;
}

// ---- The real binary on a pseudo terminal ------------------------------------

struct Child {
  pid_t pid = -1;
  int master = -1;
  std::string output;
};

Child Start() {
  Child child;
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 62;
  child.pid = forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    execl(TYX_APPLY_BINARY, TYX_APPLY_BINARY, "--display=terminal", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Reads what the program sends until `text` appears; false after the timeout.
bool ReadUntil(Child& child, const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (child.output.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{child.master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[8192];
    const ssize_t n = read(child.master, buffer, sizeof buffer);
    if (n <= 0) return false;
    child.output.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main() {
  for (const bool trueColour : {false, true}) {
    const Bytes bytes = MeasureBytes(trueColour);
    std::printf("%s: whole questionnaire and back to quit: %zu bytes\n", trueColour ? "24-bit" : "16 colours",
                bytes.total);
    std::printf("%s: type-out steps: %zu, %.1f bytes per step on average (goal at most 38), largest %zu\n",
                trueColour ? "24-bit" : "16 colours", bytes.steps,
                bytes.steps ? static_cast<double>(bytes.stepBytes) / static_cast<double>(bytes.steps) : 0.0,
                bytes.largestStep);
  }

  const auto started = Clock::now();
  Child child = Start();
  if (child.pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (!ReadUntil(child, "Quit", 5s)) {
    std::fprintf(stderr, "the menu did not appear\n");
    kill(child.pid, SIGKILL);
    return 1;
  }
  const double startMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  std::printf("start-up to the first drawn menu: %.1f ms (goal under 30), %zu bytes\n", startMs, child.output.size());

  const long ticksBefore = tyx::bench::CpuTicks(child.pid);
  const auto idleStart = Clock::now();
  std::this_thread::sleep_for(3s);
  const long ticks = tyx::bench::CpuTicks(child.pid) - ticksBefore;
  const double seconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
  std::printf("CPU while waiting at the menu: %.2f %% (goal below 1)\n",
              100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds);
  // Most of the peak is shared libraries mapped in; the program's own memory
  // is the anonymous part.
  std::printf("peak memory: %.1f MB (goal under 8), of which the program's own %.1f MB and libraries %.1f MB\n",
              static_cast<double>(tyx::bench::StatusKilobytes(child.pid, "VmHWM")) / 1024.0,
              static_cast<double>(tyx::bench::StatusKilobytes(child.pid, "RssAnon")) / 1024.0,
              static_cast<double>(tyx::bench::StatusKilobytes(child.pid, "RssFile")) / 1024.0);

  [[maybe_unused]] const ssize_t n = write(child.master, "q", 1);
  ReadUntil(child, "\x1B[?1049l", 15s);
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.master);
  std::printf("exit code after Quit: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
