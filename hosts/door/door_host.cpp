#include "hosts/door/door_host.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "host_shared/posix/byte_stream.h"
#include "host_shared/posix/crash_restore.h"
#include "host_shared/posix/raw_modes.h"
#include "host_shared/posix/signal_notes.h"
#include "host_shared/terminal/terminal_input_decoder.h"
#include "host_shared/terminal/terminal_painter.h"
#include "host_shared/terminal/terminal_screen.h"
#include "hosts/door/telnet.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the decoder may hold bytes that could start a sequence: on a
// network line the bytes of one key may come apart by a little.
constexpr auto kEscapeDelay = 100ms;
// How long the terminal may take to say where its cursor is.
constexpr auto kProbeTimeout = 1s;
// A line that takes nothing for this long is as good as gone.
constexpr auto kStalledLine = 60s;
// Leaving: what is not written by then is lost.
constexpr auto kLeaveTimeout = 1s;

constexpr int kDefaultColumns = 80;
constexpr int kDefaultRows = 25;
constexpr int kMaxScreenSize = 255;

class DoorHost;
DoorHost* gActiveHost = nullptr;
void RestoreAtExit();

// ---- The host ---------------------------------------------------------------

class DoorHost : public Host {
 public:
  explicit DoorHost(const DoorHostSettings& settings);
  ~DoorHost() override;

  void PauseUntil(Machine& machine, std::uint64_t deadlineMs) override;
  void WaitForKey(Machine& machine) override;
  void Bell() override;
  // The caller's screen is the console, whether the line is standard output
  // or a socket: the program's last words belong there.
  bool OwnsStandardOutput() const override { return true; }
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

  void Restore();

 private:
  void Start();
  void EnterRawMode();
  // At the first call: learns the screen's size, from the drop file or else
  // from the terminal, without counting that wait in the program's time.
  void PrepareScreen();
  // Waits until `until`, or with none until a key or Ctrl-Break is in the
  // keyboard, showing the machine and taking in keys, signals and limits.
  void Wait(Machine& machine, std::optional<Clock::time_point> until);
  // Reads what the line holds into events; the line's end ends the session.
  void TakeInput();
  void Deliver(Machine& machine);
  void CheckLimits(Machine& machine, LimitEvent event);
  void Show(const Machine& machine, bool waitingForKey);
  // Sends bytes to the caller, as telnet data on a socket. During the
  // session a line that takes nothing ends it.
  void Send(std::string_view bytes);
  bool SendBeforeLeaving(std::string_view bytes);
  [[noreturn]] void EndSession(const std::string& why);
  void Log(const std::string& text) const;
  std::int64_t SessionMs() const;

  DoorHostSettings settings_;
  std::optional<SignalNotes> signals_;
  CrashRestore crash_;
  std::optional<ByteStream> stream_;
  TelnetFilter telnet_;
  TerminalInputDecoder decoder_;
  std::optional<Clock::time_point> escapeDeadline_;
  std::vector<TerminalEvent> events_;
  std::optional<TerminalScreen> screen_;
  SessionLimits limits_;
  termios savedModes_{};
  bool modesSaved_ = false;
  bool entered_ = false;
  bool finished_ = false;
  bool logToStandardError_ = false;
  int savedNoDelay_ = -1;  // TCP_NODELAY as found on the socket
  Clock::time_point sessionStart_;
  Clock::time_point epoch_;  // the program's time 0
  std::string endReason_;
};

DoorHost::DoorHost(const DoorHostSettings& settings)
    : settings_(settings), limits_(settings.limits), sessionStart_(Clock::now()), epoch_(sessionStart_) {
  try {
    Start();
  } catch (...) {
    Restore();
    signals_.reset();
    throw;
  }
}

void DoorHost::Start() {
  const auto usable = [](int fd) { return fd >= 0 && fcntl(fd, F_GETFD) >= 0; };
  if (!usable(settings_.inputFd) || !usable(settings_.outputFd)) {
    throw HostUnavailable("the caller's line (descriptor " + std::to_string(settings_.inputFd) + ") is not open");
  }
  logToStandardError_ = usable(STDERR_FILENO) && !SameFile(STDERR_FILENO, settings_.outputFd) &&
                        !SameFile(STDERR_FILENO, settings_.inputFd);
  // A closed line shows as EPIPE from a write, never as a deadly signal.
  signals_.emplace(SignalNotesSettings{.brokenPipeAsError = true});

  // Armed for crashes and exits that bypass Finish: the modes, and the
  // descriptors' flags as the board left them, before the stream changes
  // them.
  if (isatty(settings_.inputFd) && tcgetattr(settings_.inputFd, &savedModes_) == 0) modesSaved_ = true;
  crash_.Install({.ttyFd = settings_.inputFd,
                  .bytes = {},
                  .modes = modesSaved_ ? std::optional<termios>(savedModes_) : std::nullopt,
                  .flagsOf = {settings_.inputFd, settings_.outputFd}});

  stream_.emplace(settings_.inputFd, settings_.outputFd);
  stream_->MakeInputNonBlocking();
  // A hang-up or SIGTERM while output waits on a slow line ends the session
  // at once; SIGINT is taken at the next wait.
  stream_->WatchWake(signals_->WakeFd(), [this] {
    signals_->DrainWake();
    if (signals_->HangUpNoted()) EndSession("a signal ended the session");
  });

  if (settings_.telnet) {
    // Each type-out step goes out at once, not held back for the last one's
    // acknowledgement.
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    if (getsockopt(settings_.outputFd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0) {
      savedNoDelay_ = noDelay;
      const int on = 1;
      setsockopt(settings_.outputFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
  }
  gActiveHost = this;
  static const bool registered = std::atexit(RestoreAtExit) == 0;
  (void)registered;
  EnterRawMode();
}

DoorHost::~DoorHost() {
  Restore();
  signals_.reset();
}

void DoorHost::EnterRawMode() {
  entered_ = true;
  crash_.Arm(true);
  if (!modesSaved_) return;
  // Ctrl-C, Ctrl-S and Ctrl-Q arrive as keys.
  const termios modes = RawModes(savedModes_);
  tcsetattr(settings_.inputFd, TCSANOW, &modes);
}

void DoorHost::Restore() {
  if (entered_) {
    entered_ = false;
    crash_.Arm(false);
    if (modesSaved_) tcsetattr(settings_.inputFd, TCSANOW, &savedModes_);
    if (savedNoDelay_ >= 0) {
      setsockopt(settings_.outputFd, IPPROTO_TCP, TCP_NODELAY, &savedNoDelay_, sizeof savedNoDelay_);
    }
  }
  crash_.Uninstall();
  if (gActiveHost == this) gActiveHost = nullptr;
  // The board goes on with the line: its descriptors' flags as they were.
  stream_.reset();
  if (signals_) signals_->Release();
}

void RestoreAtExit() {
  if (gActiveHost) gActiveHost->Restore();
}

std::int64_t DoorHost::SessionMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sessionStart_).count();
}

void DoorHost::Log(const std::string& text) const {
  if (!logToStandardError_) return;
  const std::string line = settings_.logName + ": " + text + "\n";
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
}

void DoorHost::EndSession(const std::string& why) {
  if (endReason_.empty()) endReason_ = why;
  ByteStream::EndAsHangUp();
}

void DoorHost::Send(std::string_view bytes) {
  std::string escaped;
  if (settings_.telnet) {
    AppendTelnetData(bytes, escaped);
    bytes = escaped;
  }
  if (!stream_->Write(bytes, Clock::now() + kStalledLine)) {
    EndSession(stream_->HasGone() ? "the caller's line has gone" : "the caller's line took nothing for a minute");
  }
}

bool DoorHost::SendBeforeLeaving(std::string_view bytes) {
  if (!stream_ || stream_->HasGone()) return false;
  std::string escaped;
  if (settings_.telnet) {
    AppendTelnetData(bytes, escaped);
    bytes = escaped;
  }
  return stream_->Write(bytes, Clock::now() + kLeaveTimeout);
}

void DoorHost::TakeInput() {
  std::string raw;
  const bool open = stream_->Read(raw);
  std::string data;
  if (settings_.telnet) {
    telnet_.Take(raw, data);
  } else {
    data = std::move(raw);
  }
  decoder_.Feed(data, events_);
  escapeDeadline_.reset();
  if (decoder_.Waiting()) escapeDeadline_ = Clock::now() + kEscapeDelay;
  if (!open) EndSession("the caller's line has gone");
}

void DoorHost::PrepareScreen() {
  if (screen_) return;
  const Clock::time_point asked = Clock::now();
  int columns = kDefaultColumns;
  int rows = settings_.screenRows.value_or(kDefaultRows);
  if (!settings_.screenRows) {
    // Far down and right, the cursor stops at the last row and column, and
    // the terminal says where that is.
    Send("\x1B[255;255H\x1B[6n");
    const Clock::time_point until = Clock::now() + kProbeTimeout;
    bool answered = false;
    while (!answered && Clock::now() < until) {
      const auto waited = stream_->WaitForInput(until);
      if (waited == ByteStream::Waited::Gone) EndSession("the caller's line has gone");
      if (waited != ByteStream::Waited::Input) continue;
      TakeInput();
      for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->kind != TerminalEvent::Kind::CursorPosition) continue;
        rows = std::min(it->row, kMaxScreenSize);
        columns = std::min(it->column, kMaxScreenSize);
        events_.erase(it);
        answered = true;
        break;
      }
    }
    if (!answered) Log("the terminal did not say its size; taking 80x25");
  }
  screen_.emplace(columns, rows, PlainAnsiOptions());
  epoch_ += Clock::now() - asked;
}

void DoorHost::Deliver(Machine& machine) {
  for (const TerminalEvent& event : events_) {
    switch (event.kind) {
      case TerminalEvent::Kind::Key:
        machine.keyboard.Press(event.key);
        break;
      case TerminalEvent::Kind::Break:
        machine.keyboard.PressBreak();
        break;
      case TerminalEvent::Kind::CursorPosition:
        break;  // only asked for at the start
    }
  }
  if (!events_.empty()) CheckLimits(machine, LimitEvent::KeyTyped);
  events_.clear();
}

void DoorHost::CheckLimits(Machine& machine, LimitEvent event) {
  const LimitActions actions = limits_.On(event, SessionMs());
  if (actions.notice) screen_->SetNotice(LimitNoticeText(*actions.notice), kNoticeCell);
  if (!actions.end) return;
  Show(machine, false);
  EndSession(*actions.notice == LimitNotice::TimeUp ? "the caller's time is up" : "the caller was idle too long");
}

void DoorHost::Show(const Machine& machine, bool waitingForKey) {
  std::string out;
  screen_->Update(machine, waitingForKey, out);
  if (!out.empty()) Send(out);
}

void DoorHost::Wait(Machine& machine, std::optional<Clock::time_point> until) {
  for (;;) {
    signals_->DrainWake();
    const NotedSignals noted = signals_->Take();
    if (noted.hangUp) EndSession("a signal ended the session");
    if (noted.interrupt) machine.keyboard.PressBreak();
    if (escapeDeadline_ && Clock::now() >= *escapeDeadline_) {
      escapeDeadline_.reset();
      decoder_.Timeout(events_);
    }
    Deliver(machine);
    CheckLimits(machine, LimitEvent::Tick);
    Show(machine, !until);
    if (!until && (machine.keyboard.HasCode() || machine.keyboard.BreakPending())) return;
    if (until && Clock::now() >= *until) return;

    std::optional<Clock::time_point> deadline = until;
    const auto sooner = [&deadline](Clock::time_point at) { deadline = deadline ? std::min(*deadline, at) : at; };
    if (escapeDeadline_) sooner(*escapeDeadline_);
    if (const auto change = limits_.NextChangeMs()) sooner(sessionStart_ + std::chrono::milliseconds(*change));
    switch (stream_->WaitForInput(deadline)) {
      case ByteStream::Waited::Input:
        TakeInput();
        break;
      case ByteStream::Waited::Woken:
      case ByteStream::Waited::Deadline:
        break;  // taken at the top
      case ByteStream::Waited::Gone:
        EndSession("the caller's line has gone");
    }
  }
}

void DoorHost::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
  PrepareScreen();
  Wait(machine, epoch_ + std::chrono::milliseconds(deadlineMs));
}

void DoorHost::WaitForKey(Machine& machine) {
  PrepareScreen();
  CheckLimits(machine, LimitEvent::WaitBegins);
  Wait(machine, std::nullopt);
  CheckLimits(machine, LimitEvent::WaitEnds);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch_).count();
  machine.clockMs = std::max<std::uint64_t>(machine.clockMs, static_cast<std::uint64_t>(std::max<long long>(elapsed, 0)));
}

void DoorHost::Bell() { SendBeforeLeaving("\a"); }

void DoorHost::Finish(Machine& machine, int exitCode, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  try {
    if (screen_ && stream_ && !stream_->HasGone()) {
      std::string out;
      screen_->Update(machine, false, out);
      SendBeforeLeaving(out + "\x1B[0m");
    }
    if (exitCode != kExitQuit) {
      Log((endReason_.empty() ? lastLine : endReason_) + " (exit " + std::to_string(exitCode) + ")");
    }
    Restore();
  } catch (...) {
    // Finishing must not throw; the process ends right after.
  }
}

}  // namespace

std::string LimitNoticeText(LimitNotice notice) {
  switch (notice) {
    case LimitNotice::None:
      return "";
    case LimitNotice::TimeNearlyUp:
      return " Your time on the board is nearly up: this program ends within a minute.";
    case LimitNotice::IdleNearlyUp:
      return " Still there? Press a key, or this program ends within a minute.";
    case LimitNotice::TimeUp:
      return " Your time on the board is up. Goodbye!";
    case LimitNotice::IdleUp:
      return " No key came for a long while. Goodbye!";
  }
  return "";
}

bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::unique_ptr<Host> CreateDoorHost(const DoorHostSettings& settings) { return std::make_unique<DoorHost>(settings); }

}  // namespace tyx
