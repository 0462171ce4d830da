#pragma once
// The engine of every host that speaks bytes to a terminal (the terminal
// host, the door on a pipe, a pseudo-terminal, a telnet socket or a serial
// line): it waits in poll() with absolute deadlines, tells a lone Esc from
// a sequence, takes signals, keeps the session's clock, puts the line in
// raw modes with a crash restore, bounds every write by a deadline, ends
// the session as a Ctrl-Break when the line goes, and shows the machine
// through the terminal screen, with a notice on its bottom row. A host is a
// transport plus a file that wires it up.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_shared/line/line_transport.h"
#include "host_shared/line/typing_allowance.h"
#include "host_shared/posix/byte_stream.h"
#include "host_shared/posix/crash_restore.h"
#include "host_shared/posix/signal_notes.h"
#include "host_shared/terminal/terminal_input_decoder.h"
#include "host_shared/terminal/terminal_painter.h"
#include "host_shared/terminal/terminal_screen.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace tyx {

// The notice on the bottom row: bright white on blue.
inline constexpr TermCell kNoticeCell{' ', 15, 1, false};

// The most keys the keyboard holds that the program has not taken yet;
// keys typed beyond it are dropped, as a PC beeps at a full buffer. The
// typing allowance keeps a person's keyboard far below it; it bounds a
// program that leaves keys waiting for long.
inline constexpr std::size_t kMaxTypeAhead = 4096;

// The engine's own reasons for ending a session (EndReason()); a stalled
// line's names the bound.
inline constexpr const char* kLineGoneReason = "the caller's line has gone";
inline constexpr const char* kSignalReason = "a signal ended the session";

// A line that takes nothing for this long is as good as gone: the same in
// every host that speaks bytes to a terminal.
inline constexpr std::chrono::milliseconds kStalledLineBound = std::chrono::seconds(60);

struct LineSettings {
  // How long bytes that may start a sequence are held before they count
  // alone (a lone Esc).
  std::chrono::milliseconds escapeDelay{100};
  // Leaving: what is not written by then is lost.
  std::chrono::milliseconds leaveTimeout{1000};
  // A line that takes nothing this long ends the session.
  std::chrono::milliseconds stalledLine = kStalledLineBound;
  SignalNotesSettings signals;
  // What a person types or pastes; keys beyond it are dropped.
  TypingPace typing;
  // Where the engine's notes for the host's keeper go (a door's sysop
  // log); none when empty.
  std::function<void(const std::string&)> log;
};

// How the session's screen is shown and its typing read, chosen by the
// start-up step.
struct ScreenSetup {
  CellSize size{80, 25};
  PainterOptions painter;
  InputEncoding input = InputEncoding::Cp437;
  CharacterReader reader;  // for InputEncoding::Other
  KeySequences keys;       // the terminal's own key sequences, taught to the decoder
};

class LineEngine;
// Runs once, at the program's first blocking point; its time (asking the
// terminal) is not the program's.
using StartupStep = std::function<ScreenSetup(LineEngine&)>;

// Limits on the session (the door's time and idle limits): told of each
// moment, they may put up a notice or end the session.
class LineWatch {
 public:
  enum class Moment { Tick, KeyTyped, WaitBegins, WaitEnds };
  struct Verdict {
    std::optional<std::string> notice;  // the bottom row's text ("" takes it away)
    std::optional<std::string> end;     // why the session ends now
  };
  virtual ~LineWatch() = default;
  virtual Verdict On(Moment moment, std::int64_t sessionMs) = 0;
  // When, in session time, the next verdict may change without a key.
  virtual std::optional<std::int64_t> NextChangeMs() const = 0;
};

class LineEngine {
 public:
  using Clock = std::chrono::steady_clock;

  // Takes the line: notes signals, arms the crash restore, enters the
  // program's modes. Throws HostUnavailable when it cannot.
  LineEngine(LineTransport& transport, LineSettings settings, StartupStep startup);
  // Leaves the line as it was found.
  ~LineEngine();
  LineEngine(const LineEngine&) = delete;
  LineEngine& operator=(const LineEngine&) = delete;

  // The host's blocking points (machine/host.h): an end of the session
  // comes back as HostEnd::Gone.
  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs);
  Waited WaitForKey(Machine& machine);
  // Never blocks and never fails: a line that cannot take the bell now
  // does without it.
  void Bell();

  // For start-up steps: writes `ask` and waits up to `timeout` for the
  // terminal's report of its cursor position; keys typed meanwhile are
  // kept. Nothing when no report came; counted from 0.
  std::optional<CellPosition> AskCursorPosition(std::string_view ask, std::chrono::milliseconds timeout);
  void Log(const std::string& text) const;
  // How long the session has lasted.
  std::chrono::milliseconds SessionLength() const { return std::chrono::milliseconds(SessionMs()); }

  void SetWatch(LineWatch* watch) { watch_ = watch; }
  // The bottom row's notice ("" takes it away).
  void SetNotice(const std::string& text);
  // Ends the session, remembering the first reason: unwinds to the
  // blocking point, which reports HostEnd::Gone (exit 255).
  [[noreturn]] void EndSession(const std::string& why);
  const std::string& EndReason() const { return endReason_; }

  // Sends bytes during the session; a line that has gone or stalls ends it.
  void Send(std::string_view bytes);
  // Sends bytes while leaving, bounded by the leave timeout; false when
  // they did not all go. Never throws.
  bool SendBeforeLeaving(std::string_view bytes);
  // Out of the program's modes (the leave bytes, the modes as found); the
  // line may still be written.
  void Leave();
  // Leave, and give the signals back: the program runs no more.
  void Release();
  // Waits `time` before leaving, so the person can read the last words,
  // unless the line goes or a hang-up or SIGTERM comes first; what is typed
  // meanwhile is dropped. Never throws.
  void Linger(std::chrono::milliseconds time);
  bool Entered() const { return entered_; }
  // Null until the start-up step ran.
  TerminalScreen* Screen() { return screen_ ? &*screen_ : nullptr; }

 private:
  // How EndSession leaves the wait (or a write deep inside it) for the
  // blocking point; never seen outside the engine.
  struct SessionEnded {};

  // The program's time now: since the start, less the start-up's wait.
  std::uint64_t ProgramMs() const;
  void Enter();
  void RunStartup();
  // Waits until `until`, or with none until a key or Ctrl-Break is in the
  // keyboard, showing the machine and taking in keys, signals and limits.
  void Wait(Machine& machine, std::optional<Clock::time_point> until);
  void TakeSignals(Machine& machine);
  void Suspend();
  void Remeasure();
  // Reads one chunk from the line into events; the line's end ends the session.
  void TakeInput();
  void Deliver(Machine& machine);
  void Check(Machine& machine, LineWatch::Moment moment);
  void Show(const Machine& machine, bool waitingForKey);
  std::int64_t SessionMs() const;

  LineTransport& transport_;
  LineSettings settings_;
  StartupStep startup_;
  std::optional<SignalNotes> signals_;
  CrashRestore crash_;
  std::optional<ByteStream> stream_;
  TerminalInputDecoder decoder_;
  TypingAllowance allowance_;
  std::optional<Clock::time_point> escapeDeadline_;
  std::vector<TerminalEvent> events_;
  std::optional<TerminalScreen> screen_;
  LineWatch* watch_ = nullptr;
  std::size_t readAfterHangUp_ = 0;
  bool entered_ = false;
  Clock::time_point sessionStart_;
  Clock::time_point epoch_;  // the program's time 0
  std::string endReason_;
};

}  // namespace tyx
