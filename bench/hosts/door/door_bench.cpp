// What the door costs: the bytes it sends per type-out step (on the virtual
// clock, through the very screen and telnet escaping the door uses, at the
// usual 80x25), and, for the real binary, memory and CPU per door with 50
// doors running at once over loopback: waiting at the menu, then all fading
// the questionnaire's prompts in at once. Prints one line per figure.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program_session.h"
#include "bench/support/process_figures.h"
#include "host_shared/terminal/terminal_screen.h"
#include "hosts/door/telnet.h"
#include "hosts/headless/headless_host.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/memory_output.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// ---- Bytes per type-out step ------------------------------------------------------

// A whole questionnaire with the longest prompts the answers allow.
constexpr const char* kQuestionnaire =
    "aZark{Enter}ZK{Enter}Sweden{Enter}17{Enter}m{Enter}none{Enter}Fairlight, Razor 1911{Enter}"
    "coding and graphics{Enter}3 years{Enter}fun{Enter}friends{Enter}the scene{Enter}"
    "nno mail, call the board{Enter}xq";

// Drives the program by a key script on the virtual clock and keeps what the
// door would send at each blocking point.
class DoorRecordingHost : public tyx::Host {
 public:
  // One blocking point: the pause the program asked for and the bytes due just before it. A wait
  // for a key is stored with a pause of 0.
  struct Paint {
    std::uint64_t pauseMs = 0;
    std::size_t bytes = 0;
  };

  // inner_ supplies the keys and the clock, while screen_ only works out what a caller would be
  // sent.
  explicit DoorRecordingHost(tyx::TerminalCharset charset)
      : inner_(Options()), screen_(80, 25, tyx::PlainAnsiOptions(charset)) {}

  tyx::Waited PauseUntil(tyx::Machine& machine, std::uint64_t deadlineMs) override {
    // Recorded before inner_ takes over, while the clock still shows the start of the pause: at
    // 1000 with a deadline of 1160, 160 is stored. The difference is unsigned, so the deadline
    // must not lie before the clock.
    Record(machine, false, deadlineMs - machine.clockMs);
    return inner_.PauseUntil(machine, deadlineMs);
  }
  tyx::Waited WaitForKey(tyx::Machine& machine) override {
    Record(machine, true, 0);
    return inner_.WaitForKey(machine);
  }
  // Adds no paint, so the figures cover pauses and key waits only.
  void Finish(tyx::Machine&, int, const std::string&) override {}
  const std::vector<Paint>& paints() const { return paints_; }

 private:
  static tyx::HeadlessOptions Options() {
    tyx::HeadlessOptions options;
    options.script = tyx::ParseKeyScript(kQuestionnaire);
    return options;
  }
  void Record(const tyx::Machine& machine, bool waiting, std::uint64_t pauseMs) {
    std::string out;
    screen_.Update(machine, waiting, out);
    std::string sent;
    // The size is taken after the telnet step, so it counts what goes over the wire rather than
    // what the screen produced.
    tyx::AppendTelnetData(out, sent);
    paints_.push_back({pauseMs, sent.size()});
  }

  tyx::HeadlessHost inner_;
  tyx::TerminalScreen screen_;
  std::vector<Paint> paints_;
};

// Plays the questionnaire once in memory, then picks out the type-out steps by their pause length
// alone; the total still includes every paint.
void MeasureTypeOutBytes(tyx::TerminalCharset charset, const char* caller) {
  DoorRecordingHost host(charset);
  tyx::testing::MemoryFileSystem files;
  tyx::testing::MemoryOutput output;
  tyx::RunProgramSession(host, files, output);
  std::size_t total = 0, steps = 0, stepBytes = 0, largest = 0;
  bool first = true;
  for (const auto& paint : host.paints()) {
    total += paint.bytes;
    // A type-out step paints for its 160 ms pause; the first step of each
    // line also brings the mode switch or the line's new row.
    if (paint.pauseMs != 160 || paint.bytes == 0) continue;
    // Only the first matching paint of the whole run is left out; the first steps of later lines
    // stay in the average and the largest.
    if (first) {
      first = false;
      continue;
    }
    ++steps;
    stepBytes += paint.bytes;
    largest = std::max(largest, paint.bytes);
  }
  std::printf("%s: whole questionnaire and back to quit at 80x25: %zu bytes\n", caller, total);
  // At ten bits a byte, 2400 baud moves 240 bytes a second, or 38.4 in 160 ms. With no steps the
  // average prints as 0 instead of dividing by zero.
  std::printf("%s: type-out steps: %zu, %.1f bytes per step on average (goal at most 38; 2400 baud moves 38 in 160 "
              "ms), largest %zu\n",
              caller, steps, steps ? static_cast<double>(stepBytes) / static_cast<double>(steps) : 0.0, largest);
}

// ---- 50 doors over loopback -------------------------------------------------------

constexpr int kDoors = 50;

// The bench's side of one door. received keeps everything sent so far, so a marker split between
// two reads is still found; answered limits the size reply to one.
struct Door {
  pid_t pid = -1;
  int caller = -1;  // the caller's end of the connection
  std::string received;
  bool answered = false;
};

// Takes in what every door sends for `duration`, answering the question
// for the screen's size as a terminal of 80x25 would.
void Pump(std::vector<Door>& doors, std::chrono::milliseconds duration) {
  const auto until = Clock::now() + duration;
  std::vector<pollfd> fds;
  for (;;) {
    // Whole milliseconds, so a remainder of 0.9 counts as 0 and ends the pump. poll therefore
    // never gets a negative timeout, which would wait without end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    fds.clear();
    // Rebuilt in the order of doors, so that fds[i] belongs to doors[i] below.
    for (const Door& door : doors) fds.push_back({door.caller, POLLIN, 0});
    if (poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0) continue;
    for (std::size_t i = 0; i < doors.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[16384];
      const ssize_t n = read(doors[i].caller, buffer, sizeof buffer);
      if (n <= 0) continue;
      doors[i].received.append(buffer, static_cast<std::size_t>(n));
      // The sequence asks for the cursor's position; answering row 25, column 80 gives the door
      // its screen size.
      if (!doors[i].answered && doors[i].received.find("\x1B[6n") != std::string::npos) {
        [[maybe_unused]] const ssize_t w = write(doors[i].caller, "\x1B[25;80R", 8);
        doors[i].answered = true;
      }
    }
  }
}

// Percentages of one processor core, not of the whole computer.
struct Figures {
  double cpuPercentAverage = 0, cpuPercentLargest = 0;
};

// Compares each door's CPU ticks before and after the interval. With 100 ticks a second, 5 ticks
// over 5 seconds are 0.05 s of work, or 1 %.
Figures CpuOver(const std::vector<Door>& doors, std::vector<Door>& pumped, std::chrono::seconds duration) {
  std::vector<long> before;
  for (const Door& door : doors) before.push_back(tyx::bench::CpuTicks(door.pid));
  const auto start = Clock::now();
  // Pumping instead of sleeping keeps the sockets drained, so full buffers do not hold the doors
  // up.
  Pump(pumped, std::chrono::duration_cast<std::chrono::milliseconds>(duration));
  // The time that really passed is used, since the pump can end slightly off the requested
  // duration.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Figures figures;
  for (std::size_t i = 0; i < doors.size(); ++i) {
    const double percent = 100.0 * static_cast<double>(tyx::bench::CpuTicks(doors[i].pid) - before[i]) /
                           static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    figures.cpuPercentAverage += percent / static_cast<double>(doors.size());
    figures.cpuPercentLargest = std::max(figures.cpuPercentLargest, percent);
  }
  return figures;
}

// Measures the same processes in turn: idle, fading, their memory, then the hang-up. Memory has to
// be read before the callers close, while the doors still run.
int RunFiftyDoors() {
  const fs::path work = fs::temp_directory_path() / ("tyx-door-bench-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "reports");

  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0, so the system picks a free one; getsockname writes it back into
  // address, which the connects below use.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, kDoors) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    return 1;
  }

  std::vector<Door> doors(kDoors);
  const auto started = Clock::now();
  for (int node = 0; node < kDoors; ++node) {
    Door& door = doors[static_cast<std::size_t>(node)];
    // Close-on-exec matters here: later doors are forked with the earlier callers' sockets open,
    // and a copy kept past exec would hide a hang-up from its door.
    door.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Connecting before accept works in one thread because the listening socket's queue completes
    // the connection.
    if (connect(door.caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::perror("connect");
      return 1;
    }
    const int board = accept(listener, nullptr, nullptr);  // inherited by the door: no close-on-exec
    const fs::path nodeFolder = work / ("node" + std::to_string(node + 1));
    fs::create_directories(nodeFolder);
    // The second line carries the socket's descriptor number, which stays valid in the child
    // through fork and exec. The temporary stream closes at the end of the statement, so the file
    // is complete before the door starts.
    std::ofstream(nodeFolder / "door32.sys") << "2\r\n" << board << "\r\n38400\r\nBench\r\n1\r\nCaller " << node
                                             << "\r\nCaller" << node << "\r\n10\r\n60\r\n1\r\n" << node + 1 << "\r\n";
    const std::string dropFile = "--dropfile=" + (nodeFolder / "door32.sys").string();
    const std::string reports = "--reports=" + (work / "reports").string();
    door.pid = fork();
    if (door.pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl(TYX_APPLY_BINARY, TYX_APPLY_BINARY, "--display=door", dropFile.c_str(), reports.c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves the stdio buffers copied from the parent
      // unflushed, so its pending output is not printed twice.
      _exit(127);
    }
    // Leaves the door as the sole owner of its end, and keeps later doors from inheriting it.
    close(board);
  }
  close(listener);

  // Until every menu is drawn.
  const auto allShown = [&] {
    // The word stands on the menu's last line.
    return std::all_of(doors.begin(), doors.end(),
                       [](const Door& door) { return door.received.find("Quit") != std::string::npos; });
  };
  while (!allShown() && Clock::now() - started < 30s) Pump(doors, 100ms);
  if (!allShown()) {
    std::fprintf(stderr, "not every door drew its menu in 30 s\n");
    for (const Door& door : doors) kill(door.pid, SIGKILL);
    return 1;
  }
  std::printf("%d doors started and showing the menu after %.0f ms\n", kDoors,
              std::chrono::duration<double, std::milli>(Clock::now() - started).count());

  const Figures idle = CpuOver(doors, doors, 5s);
  std::printf("CPU per door waiting at the menu: %.2f %% on average, %.2f %% at most (goal below 1)\n",
              idle.cpuPercentAverage, idle.cpuPercentLargest);

  // Chooses Apply in every door at nearly the same moment, so that the fades overlap.
  for (Door& door : doors) [[maybe_unused]] const ssize_t w = write(door.caller, "a", 1);
  Pump(doors, 3s);  // the pause before the first line
  const Figures fading = CpuOver(doors, doors, 10s);
  std::printf("CPU per door with all %d fading prompts in: %.2f %% on average, %.2f %% at most\n", kDoors,
              fading.cpuPercentAverage, fading.cpuPercentLargest);

  long peakSum = 0, peakLargest = 0, anonymousSum = 0;
  for (const Door& door : doors) {
    // VmHWM is the peak since the door started, whereas RssAnon is the amount held now. Both are
    // in kilobytes: a sum of 512000 over 50 doors prints as 10.0 MB.
    const long peak = tyx::bench::StatusKilobytes(door.pid, "VmHWM");
    peakSum += peak;
    peakLargest = std::max(peakLargest, peak);
    anonymousSum += tyx::bench::StatusKilobytes(door.pid, "RssAnon");
  }
  std::printf("memory per door: peak %.1f MB on average, %.1f MB at most, of which its own (anonymous) %.1f MB\n",
              static_cast<double>(peakSum) / kDoors / 1024.0, static_cast<double>(peakLargest) / 1024.0,
              static_cast<double>(anonymousSum) / kDoors / 1024.0);

  // Every caller hangs up mid-fade.
  const auto hungUp = Clock::now();
  // All callers close before the first wait, so the doors wind down side by side.
  for (Door& door : doors) close(door.caller);
  int ended255 = 0;
  double slowest = 0;
  for (const Door& door : doors) {
    int status = 0;
    waitpid(door.pid, &status, 0);
    // Doors are awaited in starting order, so one that ended early may be timed late; the largest
    // value still marks when the last was gone.
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - hungUp).count());
    // Other endings only lower the printed count; they do not change the return value.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 255) ++ended255;
  }
  std::printf("after all %d callers hung up: %d ended with 255, the last after %.0f ms\n", kDoors, ended255, slowest);
  fs::remove_all(work);
  return 0;
}

}  // namespace

int main() {
  // A write to a door that has gone then fails with an error instead of ending the bench. The
  // doors inherit this setting through fork and exec.
  signal(SIGPIPE, SIG_IGN);
  MeasureTypeOutBytes(tyx::TerminalCharset::Cp437, "code page 437 caller");
  MeasureTypeOutBytes(tyx::TerminalCharset::Utf8, "UTF-8 caller");
  return RunFiftyDoors();
}
