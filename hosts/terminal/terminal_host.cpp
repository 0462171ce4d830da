#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "hosts/terminal/terminal_input.h"
#include "platform/posix/byte_stream.h"
#include "platform/program_exit.h"
#include "platform/terminal/terminal_screen.h"

namespace tyx {

namespace {

using Clock = std::chrono::steady_clock;

// ---- Signals --------------------------------------------------------------
// The handlers only note the signal and write a byte to a pipe that every
// wait of the host watches; the work happens in the wait.

std::atomic<int> gWakeFd{-1};
volatile sig_atomic_t gHangUp = 0;     // SIGHUP, SIGTERM: end as Ctrl-Break does
volatile sig_atomic_t gInterrupt = 0;  // SIGINT from outside: a Ctrl-Break
volatile sig_atomic_t gResized = 0;    // SIGWINCH
volatile sig_atomic_t gSuspend = 0;    // SIGTSTP
volatile sig_atomic_t gContinued = 0;  // SIGCONT

void NoteSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGHUP:
    case SIGTERM:
      gHangUp = 1;
      break;
    case SIGINT:
      gInterrupt = 1;
      break;
    case SIGWINCH:
      gResized = 1;
      break;
    case SIGTSTP:
      gSuspend = 1;
      break;
    case SIGCONT:
      gContinued = 1;
      break;
    default:
      break;
  }
  const int fd = gWakeFd.load();
  if (fd >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

constexpr std::array<int, 6> kNotedSignals = {SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array<int, 6> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// What a crash must undo, kept where a signal handler may use it.
struct CrashRestore {
  volatile sig_atomic_t armed = 0;
  int ttyFd = -1;
  termios modes{};
  char bytes[256] = {};
  std::size_t length = 0;
  std::array<struct sigaction, kFatalSignals.size()> previous{};
};
CrashRestore gCrash;

void RestoreOnCrash(int signal) {
  if (gCrash.armed) {
    gCrash.armed = 0;
    [[maybe_unused]] const ssize_t n = write(gCrash.ttyFd, gCrash.bytes, gCrash.length);
    tcsetattr(gCrash.ttyFd, TCSANOW, &gCrash.modes);
  }
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal) sigaction(signal, &gCrash.previous[i], nullptr);
  }
  raise(signal);
}

class TerminalHost;
TerminalHost* gActiveHost = nullptr;
void RestoreAtExit();

// ---- The host ---------------------------------------------------------------

class TerminalHost : public Host {
 public:
  explicit TerminalHost(TerminalColours colours);
  ~TerminalHost() override;

  void PauseUntil(Machine& machine, std::uint64_t deadlineMs) override;
  void WaitForKey(Machine& machine) override;
  void Bell() override;
  bool OwnsStandardOutput() const override { return ownsStandardOutput_; }
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

  void Restore();

 private:
  void Start(TerminalColours colours);
  // Waits until the deadline, or with none until a key or Ctrl-Break is in
  // the keyboard, showing the machine and taking in keys and signals.
  void Wait(Machine& machine, std::optional<Clock::time_point> deadline);
  void Show(const Machine& machine, bool waitingForKey);
  void TakeKeys(Machine& machine);
  void TakeSignals(Machine& machine);
  void Suspend();
  void MeasureSize();
  void EnterProgramModes();
  // Writes all of bytes. During the program a terminal that takes no more
  // ends it; when leaving, whatever is not written by the deadline is lost.
  bool WriteOut(const std::string& bytes, std::optional<Clock::time_point> deadline = std::nullopt);
  [[noreturn]] void EndAsBreak();
  void DrainWakePipe();
  void InstallSignals();
  void RestoreSignals();

  int inputFd_ = -1;
  int outputFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  termios savedModes_{};
  bool modesSaved_ = false;
  bool entered_ = false;
  bool finished_ = false;
  bool ownsStandardOutput_ = false;
  std::array<struct sigaction, kNotedSignals.size()> previousNoted_{};
  bool signalsInstalled_ = false;
  std::unique_ptr<TerminalKeyReader> keys_;
  std::optional<ByteStream> stream_;
  std::optional<TerminalScreen> screen_;
  std::string enterBytes_;
  std::string leaveBytes_;
  Clock::time_point epoch_;
  std::vector<TerminalInput> inputs_;
};

std::string ErrnoText() { return std::strerror(errno); }

TerminalHost::TerminalHost(TerminalColours colours) {
  try {
    Start(colours);
  } catch (...) {
    RestoreSignals();
    keys_.reset();
    stream_.reset();
    for (int fd : {inputFd_, outputFd_, wakeFds_[0], wakeFds_[1]}) {
      if (fd >= 0) close(fd);
    }
    throw;
  }
}

void TerminalHost::Start(TerminalColours colours) {
  UseUtf8CharacterTypes();
  inputFd_ = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (inputFd_ < 0) throw HostUnavailable("there is no terminal to show the program on (/dev/tty: " + ErrnoText() + ")");
  // A descriptor of its own for output, so only writes are non-blocking.
  outputFd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (outputFd_ < 0) throw HostUnavailable("cannot write to the terminal (/dev/tty: " + ErrnoText() + ")");
  const char* term = std::getenv("TERM");
  if (!term || !*term) throw HostUnavailable("TERM is not set, so the terminal's type is unknown (e.g. TERM=xterm-256color)");
  if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) throw HostUnavailable("cannot make a pipe: " + ErrnoText());
  stream_.emplace(inputFd_, outputFd_);
  // A hang-up or SIGTERM while output waits on a slow line ends the program;
  // the other signals are taken at the next wait.
  stream_->WatchWake(wakeFds_[0], [this] {
    DrainWakePipe();
    if (gHangUp) EndAsBreak();
  });

  // Ours before the key reader starts, so curses leaves them to us.
  InstallSignals();
  keys_ = std::make_unique<TerminalKeyReader>(inputFd_, term);
  if (keys_->StringCapability("cup").empty()) {
    throw HostUnavailable(std::string("the terminal type \"") + term + "\" cannot place its cursor");
  }

  if (tcgetattr(inputFd_, &savedModes_) != 0) throw HostUnavailable("cannot read the terminal's modes: " + ErrnoText());
  modesSaved_ = true;

  struct stat tty {};
  struct stat out {};
  ownsStandardOutput_ = fstat(inputFd_, &tty) == 0 && fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(out.st_mode) &&
                        out.st_rdev == tty.st_rdev;

  PainterOptions painter;
  if (colours == TerminalColours::Automatic) {
    const char* colourTerm = std::getenv("COLORTERM");
    const std::string_view said = colourTerm ? colourTerm : "";
    colours = said == "truecolor" || said == "24bit" ? TerminalColours::TrueColour : TerminalColours::Ansi16;
  }
  painter.trueColour = colours == TerminalColours::TrueColour;
  const int colourCount = keys_->NumberCapability("colors");
  painter.brightByBold = !painter.trueColour && colourCount >= 0 && colourCount < 16;
  painter.backColourErase = keys_->FlagCapability("bce");
  if (const std::string hide = keys_->StringCapability("civis"); !hide.empty()) painter.hideCursor = hide;
  if (const std::string show = keys_->StringCapability("cnorm"); !show.empty()) painter.showCursor = show;

  // The alternate screen keeps what the terminal showed before; keypad
  // transmit mode makes the keys send what the terminal type describes.
  enterBytes_ = keys_->StringCapability("smcup") + keys_->StringCapability("smkx");
  leaveBytes_ = "\x1B[0m" + painter.showCursor + keys_->StringCapability("rmkx") + keys_->StringCapability("rmcup");

  screen_.emplace(80, 24, painter);
  MeasureSize();

  // Armed for crashes and exits that bypass Finish.
  gCrash.ttyFd = outputFd_;
  gCrash.modes = savedModes_;
  gCrash.length = std::min(leaveBytes_.size(), sizeof gCrash.bytes);
  std::memcpy(gCrash.bytes, leaveBytes_.data(), gCrash.length);
  struct sigaction crash {};
  crash.sa_handler = RestoreOnCrash;
  sigemptyset(&crash.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &crash, &gCrash.previous[i]);
  gActiveHost = this;
  static const bool registered = std::atexit(RestoreAtExit) == 0;
  (void)registered;

  epoch_ = Clock::now();
  EnterProgramModes();
}

TerminalHost::~TerminalHost() {
  Restore();
  keys_.reset();
  stream_.reset();
  for (int fd : {inputFd_, outputFd_, wakeFds_[0], wakeFds_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void TerminalHost::InstallSignals() {
  gWakeFd.store(wakeFds_[1]);
  gHangUp = 0;
  gInterrupt = 0;
  gResized = 0;
  gSuspend = 0;
  gContinued = 0;
  struct sigaction noted {};
  noted.sa_handler = NoteSignal;
  sigemptyset(&noted.sa_mask);
  noted.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kNotedSignals.size(); ++i) {
    const int signal = kNotedSignals[i];
    sigaction(signal, nullptr, &previousNoted_[i]);
    // What the caller chose to ignore (nohup, a shell without job control) stays ignored.
    const bool mayIgnore = signal != SIGWINCH && signal != SIGCONT;
    if (mayIgnore && previousNoted_[i].sa_handler == SIG_IGN) continue;
    sigaction(signal, &noted, nullptr);
  }
  signalsInstalled_ = true;
}

void TerminalHost::RestoreSignals() {
  if (!signalsInstalled_) return;
  for (std::size_t i = 0; i < kNotedSignals.size(); ++i) sigaction(kNotedSignals[i], &previousNoted_[i], nullptr);
  signalsInstalled_ = false;
  gWakeFd.store(-1);
}

void TerminalHost::EnterProgramModes() {
  termios modes = savedModes_;
  // Raw: every key arrives as typed, Ctrl-C, Ctrl-S and Ctrl-Q included.
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(inputFd_, TCSANOW, &modes);
  entered_ = true;
  gCrash.armed = 1;
  screen_->Invalidate();
  WriteOut(enterBytes_, Clock::now() + std::chrono::milliseconds(500));
}

void TerminalHost::Restore() {
  if (!entered_) {
    RestoreSignals();
    return;
  }
  entered_ = false;
  gCrash.armed = 0;
  if (gActiveHost == this) gActiveHost = nullptr;
  WriteOut(leaveBytes_, Clock::now() + std::chrono::milliseconds(500));
  if (modesSaved_) tcsetattr(inputFd_, TCSANOW, &savedModes_);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &gCrash.previous[i], nullptr);
  RestoreSignals();
}

void RestoreAtExit() {
  if (gActiveHost) gActiveHost->Restore();
}

void TerminalHost::MeasureSize() {
  winsize size{};
  int columns = 0, rows = 0;
  if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  if (columns <= 0) columns = std::max(keys_->NumberCapability("cols"), 80);
  if (rows <= 0) rows = std::max(keys_->NumberCapability("lines"), 24);
  screen_->Resize(columns, rows);
}

void TerminalHost::EndAsBreak() { ByteStream::EndAsHangUp(); }

void TerminalHost::DrainWakePipe() {
  char buffer[64];
  while (read(wakeFds_[0], buffer, sizeof buffer) > 0) {
  }
}

bool TerminalHost::WriteOut(const std::string& bytes, std::optional<Clock::time_point> deadline) {
  if (stream_->Write(bytes, deadline)) return true;
  // During the program a terminal that has gone ends it; when leaving,
  // whatever is not written by the deadline is lost.
  if (!deadline) EndAsBreak();
  return false;
}

void TerminalHost::Show(const Machine& machine, bool waitingForKey) {
  std::string out;
  screen_->Update(machine, waitingForKey, out);
  if (!out.empty()) WriteOut(out);
}

void TerminalHost::Suspend() {
  // Put the terminal back as the shell had it, stop, and on return take it
  // again; the program's clock does not run while stopped.
  const Clock::time_point stopped = Clock::now();
  WriteOut(leaveBytes_, stopped + std::chrono::milliseconds(500));
  tcsetattr(inputFd_, TCSANOW, &savedModes_);
  gCrash.armed = 0;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  struct sigaction noted {};
  noted.sa_handler = NoteSignal;
  sigemptyset(&noted.sa_mask);
  noted.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &noted, nullptr);
  epoch_ += Clock::now() - stopped;
  gContinued = 0;
  MeasureSize();
  EnterProgramModes();
}

void TerminalHost::TakeSignals(Machine& machine) {
  DrainWakePipe();
  if (gHangUp) EndAsBreak();
  if (gInterrupt) {
    gInterrupt = 0;
    machine.keyboard.PressBreak();
  }
  if (gSuspend) {
    gSuspend = 0;
    Suspend();
  }
  if (gContinued) {
    // Stopped from outside: the shell may have changed the terminal meanwhile.
    gContinued = 0;
    EnterProgramModes();
  }
  if (gResized) {
    gResized = 0;
    MeasureSize();
  }
}

void TerminalHost::TakeKeys(Machine& machine) {
  // Readable with nothing to read: the terminal has ended.
  if (stream_->NothingToRead()) EndAsBreak();
  inputs_.clear();
  keys_->ReadAvailable(inputs_);
  for (const TerminalInput& input : inputs_) {
    switch (input.kind) {
      case TerminalInput::Kind::Key:
        machine.keyboard.Press(input.key);
        break;
      case TerminalInput::Kind::Break:
        machine.keyboard.PressBreak();
        break;
      case TerminalInput::Kind::Resize:
        MeasureSize();
        break;
    }
  }
}

void TerminalHost::Wait(Machine& machine, std::optional<Clock::time_point> deadline) {
  for (;;) {
    TakeSignals(machine);
    Show(machine, !deadline);
    if (!deadline && (machine.keyboard.HasCode() || machine.keyboard.BreakPending())) return;
    if (deadline && Clock::now() >= *deadline) return;
    switch (stream_->WaitForInput(deadline)) {
      case ByteStream::Waited::Input:
        TakeKeys(machine);
        break;
      case ByteStream::Waited::Woken:
        break;  // the signals are taken at the top
      case ByteStream::Waited::Deadline:
        return;
      case ByteStream::Waited::Gone:
        EndAsBreak();
    }
  }
}

void TerminalHost::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
  Wait(machine, epoch_ + std::chrono::milliseconds(deadlineMs));
}

void TerminalHost::WaitForKey(Machine& machine) {
  Wait(machine, std::nullopt);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch_).count();
  machine.clockMs = std::max<std::uint64_t>(machine.clockMs, static_cast<std::uint64_t>(std::max<long long>(elapsed, 0)));
}

void TerminalHost::Bell() {
  if (entered_) WriteOut("\a");
}

void TerminalHost::Finish(Machine& /*machine*/, int /*exitCode*/, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  try {
    Restore();
    // The line that ended the program stays readable below the shell's text.
    if (!lastLine.empty()) WriteOut(Cp437ToUtf8(lastLine) + "\r\n", Clock::now() + std::chrono::milliseconds(500));
  } catch (...) {
    // Finishing must not throw; the process ends right after.
  }
}

}  // namespace

bool TerminalAvailable() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::unique_ptr<Host> CreateTerminalHost(TerminalColours colours) { return std::make_unique<TerminalHost>(colours); }

}  // namespace tyx
