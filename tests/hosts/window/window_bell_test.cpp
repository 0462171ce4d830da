// The window's bell on machines with and without sound: the window host in
// a child process of its own (SDL's audio reads its environment once), on a
// private Xvfb, rings once; its stderr must stay empty and, once the beep
// has played, it must have the threads and descriptors it had before. With
// a PulseAudio null sink the beep is recorded from the sink's monitor and
// its pitch and length measured.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/window/window_module.h"
#include "machine/machine.h"
#include "tests/hosts/window/virtual_display.h"
#include "tests/hosts/window/window_e2e_support.h"
#include "tests/support/binary_support.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int Entries(const char* folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

// What the child saw of itself around the bell.
struct Counts {
  int threadsBefore = -1;
  int threadsDuring = -1;
  int threadsAfter = -1;
  int descriptorsBefore = -1;
  int descriptorsAfter = -1;
};

// Runs the window host in a child with `environment` (NAME=value, or NAME
// to unset), rings the bell once and waits until its audio is gone.
// Its stderr goes to `errors`.
std::optional<Counts> RingInAChild(const std::string& display, const std::vector<std::string>& environment,
                                   const fs::path& errors, const WindowSettings& settings = {}) {
  int report[2];
  if (pipe(report) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    for (const std::string& variable : environment) {
      const std::size_t equals = variable.find('=');
      if (equals == std::string::npos) {
        unsetenv(variable.c_str());
      } else {
        setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
      }
    }
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    close(err);
    Counts counts;
    try {
      std::unique_ptr<Host> host = window::OpenWindowHost(settings);
      Machine machine;
      // The window settles first: whatever it starts is there before the bell.
      host->PauseUntil(machine, 500);
      counts.threadsBefore = Entries("/proc/self/task");
      counts.descriptorsBefore = Entries("/proc/self/fd");
      host->Bell();
      counts.threadsDuring = Entries("/proc/self/task");
      // The beep plays 200 ms and the audio stops once it has played, 500 ms
      // after the bell where the device takes the beep at once. A sound
      // server's null sink may take it only at its next wake-up, up to 2 s
      // later: from 2 s on, the audio is waited for until it is gone.
      for (std::uint64_t ms = 2000; ms <= 10000; ms += 100) {
        host->PauseUntil(machine, ms);
        counts.threadsAfter = Entries("/proc/self/task");
        counts.descriptorsAfter = Entries("/proc/self/fd");
        if (counts.threadsAfter == counts.threadsBefore && counts.descriptorsAfter == counts.descriptorsBefore) break;
      }
      if (write(report[1], &counts, sizeof counts) != static_cast<ssize_t>(sizeof counts)) _exit(2);
      host->Finish(machine, 0, "");
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      _exit(1);
    }
    _exit(0);
  }
  close(report[1]);
  Counts counts;
  const bool got = read(report[0], &counts, sizeof counts) == static_cast<ssize_t>(sizeof counts);
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return counts;
}

// A process of ours that is stopped with SIGTERM when done.
class Process {
 public:
  Process(const std::vector<std::string>& arguments, const fs::path& output) {
    pid_ = fork();
    if (pid_ != 0) return;
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ~Process() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

 private:
  pid_t pid_ = -1;
};

TEST(WindowBell, NoSoundDeviceSkipsTheBeepSilentlyAndLeavesNoAudioBehind) {
  if (!HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const fs::path dir = FreshDirectory("window-bell");
  const std::string emptyAlsa = (dir / "empty-asound.conf").string();
  std::ofstream(emptyAlsa).close();
  // No sound server answers in any of them.
  const std::vector<std::string> noServer = {"PULSE_SERVER=unix:" + (dir / "no-such-socket").string(),
                                             "PIPEWIRE_REMOTE=" + (dir / "no-such-remote").string(),
                                             "XDG_RUNTIME_DIR=" + dir.string(), "HOME=" + dir.string()};
  WindowSettings silent;
  silent.bell = WindowBell::Off;
  const struct {
    const char* what;
    std::vector<std::string> environment;
    bool plays;  // a device opens (and with it an audio thread)
    WindowSettings settings;
  } cases[] = {
      {"SDL's dummy device", {"SDL_AUDIODRIVER=dummy"}, true, {}},
      {"an empty ALSA configuration", {"SDL_AUDIODRIVER", "ALSA_CONFIG_PATH=" + emptyAlsa}, false, {}},
      {"ALSA with no card", {"SDL_AUDIODRIVER=alsa"}, false, {}},
      // The bell off: the dummy device is never opened.
      {"--bell=off", {"SDL_AUDIODRIVER=dummy"}, false, silent},
  };
  for (const auto& c : cases) {
    if (std::string(c.what) == "ALSA with no card" && fs::exists("/dev/snd")) continue;  // this machine has one
    std::vector<std::string> environment = noServer;
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    const fs::path errors = dir / (std::string(c.what) + ".stderr");
    const std::optional<Counts> counts = RingInAChild(display.Name(), environment, errors, c.settings);
    ASSERT_TRUE(counts) << c.what << ": " << ReadFile(errors);
    EXPECT_EQ(ReadFile(errors), "") << c.what;
    if (c.plays) {
      EXPECT_GT(counts->threadsDuring, counts->threadsBefore) << c.what;
    } else {
      EXPECT_EQ(counts->threadsDuring, counts->threadsBefore) << c.what;
    }
    EXPECT_EQ(counts->threadsAfter, counts->threadsBefore) << c.what;
    EXPECT_EQ(counts->descriptorsAfter, counts->descriptorsBefore) << c.what;
  }
  if (!HasFailure()) fs::remove_all(dir);
}

// The loudest stretch of a recording: where it starts and ends (samples
// above a tenth of the peak), and its period: the mean number of samples
// between rising zero crossings, leaving out any more than half a period
// from the median, so that a moment the server had nothing to play (a busy
// machine) does not count as a slower wave.
struct Heard {
  std::size_t first = 0;
  std::size_t last = 0;
  double period = 0;
};

Heard Listen(const std::vector<std::int16_t>& samples) {
  Heard heard;
  int peak = 0;
  for (const std::int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  bool any = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(static_cast<int>(samples[i])) * 10 <= peak) continue;
    if (!any) heard.first = i;
    any = true;
    heard.last = i;
  }
  std::vector<double> periods;
  std::size_t previous = 0;
  for (std::size_t i = heard.first + 1; i <= heard.last && i < samples.size(); ++i) {
    if (!(samples[i - 1] < 0 && samples[i] >= 0)) continue;
    if (previous != 0) periods.push_back(static_cast<double>(i - previous));
    previous = i;
  }
  if (periods.empty()) return heard;
  std::vector<double> sorted = periods;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double median = sorted[sorted.size() / 2];
  double sum = 0;
  int counted = 0;
  for (const double period : periods) {
    if (std::abs(period - median) * 2 > median) continue;
    sum += period;
    ++counted;
  }
  heard.period = sum / counted;
  return heard;
}

TEST(WindowBell, APulseAudioNullSinkRecordsTheBeepAtItsPitchAndLength) {
  for (const char* tool : {"Xvfb", "pulseaudio", "parec", "pactl"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path dir = FreshDirectory("window-bell-pulse");
  const fs::path runtime = dir / "runtime";
  fs::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  const std::string socket = (dir / "pulse.sock").string();
  // A sound server of the test's own: a null sink and a socket, nothing else.
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  Process server({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-F",
                  "/dev/null", "--load=module-null-sink sink_name=tyx_bell rate=22050 channels=1",
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                 dir / "pulseaudio.log");
  for (const auto end = Clock::now() + 20s; Clock::now() < end && !fs::exists(socket);) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(socket)) << ReadFile(dir / "pulseaudio.log");
  const fs::path recording = dir / "beep.raw";
  {
    Process recorder({"parec", "--server=unix:" + socket, "--device=tyx_bell.monitor", "--format=s16le", "--rate=22050",
                      "--channels=1", "--raw", recording.string()},
                     dir / "parec.log");
    // The beep is rung once the recorder's stream is on the server: it would
    // miss the beep's start otherwise.
    const auto recorderConnected = [&] {
      const RunResult streams = RunCommand("pactl " + ShellQuote("--server=unix:" + socket) + " list short source-outputs");
      return streams.exitCode == 0 && !streams.output.empty();
    };
    for (const auto end = Clock::now() + 30s; Clock::now() < end && !recorderConnected();) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(recorderConnected()) << "the recorder did not connect: " << ReadFile(dir / "parec.log");
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const fs::path errors = dir / "window.stderr";
    const std::optional<Counts> counts =
        RingInAChild(display.Name(), {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + socket}, errors);
    ASSERT_TRUE(counts) << ReadFile(errors);
    EXPECT_EQ(ReadFile(errors), "");
    EXPECT_GT(counts->threadsDuring, counts->threadsBefore);
    EXPECT_EQ(counts->threadsAfter, counts->threadsBefore);
    // The socket to the server is closed again too.
    EXPECT_EQ(counts->descriptorsAfter, counts->descriptorsBefore);
  }
  const std::string raw = ReadFile(recording);
  std::vector<std::int16_t> samples(raw.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                           (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
  }
  const Heard heard = Listen(samples);
  ASSERT_GT(heard.last, heard.first) << "nothing was recorded: " << ReadFile(dir / "parec.log");
  const double ms = (heard.last - heard.first + 1) * 1000.0 / 22050;
  EXPECT_NEAR(ms, 200.0, 15.0);
  ASSERT_GT(heard.period, 0) << "no wave was recorded";
  EXPECT_NEAR(22050 / heard.period, 896.0, 25.0);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace tyx::testing
