#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host_shared/posix/byte_stream.h"
#include "host_shared/posix/signal_notes.h"
#include "host_shared/terminal/charset_glyphs.h"
#include "host_shared/terminal/terminal_screen.h"
#include "hosts/terminal/terminal_charset.h"
#include "hosts/terminal/terminal_input.h"
#include "hosts/terminal/tty_session.h"
#include "machine/cp437.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

using Clock = std::chrono::steady_clock;

class TerminalHost;
TerminalHost* gActiveHost = nullptr;
void RestoreAtExit();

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
  // Waits until the deadline, or with none until a key or Ctrl-Break is in
  // the keyboard, showing the machine and taking in keys and signals.
  void Wait(Machine& machine, std::optional<Clock::time_point> deadline);
  void Show(const Machine& machine, bool waitingForKey);
  void TakeKeys(Machine& machine);
  void TakeSignals(Machine& machine);
  void Suspend();
  void MeasureSize();
  void EnterProgramModes();
  // Speaks the locale's character set: the glyphs, and the alternate
  // character set's bytes when lines must be drawn with it.
  void UseCharacterSet(const std::string& characterSet, PainterOptions& painter, std::string& enter,
                       std::string& leave);
  // A terminal without an alternate screen keeps the program's screen:
  // shows it as the program left it and puts the cursor where the shell
  // goes on. True when lastLine already stands on it, right above the cursor.
  bool LeaveFinalPicture(const Machine& machine, const std::string& lastLine);
  // A line of code page 437 text in the terminal's own character set.
  std::string TerminalText(const std::string& cp437) const;
  // Writes all of bytes; a terminal that takes no more ends the program.
  void WriteOut(const std::string& bytes);
  [[noreturn]] void EndAsBreak();

  // Declared in the order they are made; destroyed in reverse.
  SignalNotes signals_{{.jobControl = true}};
  TtySession tty_;
  std::unique_ptr<TerminalKeyReader> keys_;
  std::optional<TerminalScreen> screen_;
  PainterOptions painter_;
  bool alternateScreen_ = false;
  bool finished_ = false;
  bool ownsStandardOutput_ = false;
  Clock::time_point epoch_;
  std::vector<TerminalInput> inputs_;
};

TerminalHost::TerminalHost(TerminalColours colours) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) throw HostUnavailable("TERM is not set, so the terminal's type is unknown (e.g. TERM=xterm-256color)");
  // A hang-up or SIGTERM while output waits on a slow line ends the program;
  // the other signals are taken at the next wait.
  tty_.Stream().WatchWake(signals_.WakeFd(), [this] {
    signals_.DrainWake();
    if (signals_.HangUpNoted()) EndAsBreak();
  });

  const std::string characterSet = LocaleCharacterSet();
  // The signals are ours before the key reader starts, so curses leaves them to us.
  keys_ = std::make_unique<TerminalKeyReader>(tty_.InputFd(), term, characterSet);
  if (keys_->StringCapability("cup").empty()) {
    throw HostUnavailable(std::string("the terminal type \"") + term + "\" cannot place its cursor");
  }
  tty_.SaveModes();
  ownsStandardOutput_ = tty_.IsStandardOutput();

  PainterOptions& painter = painter_;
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
  const std::string alternateScreen = keys_->StringCapability("smcup");
  alternateScreen_ = !alternateScreen.empty();
  std::string enter = alternateScreen + keys_->StringCapability("smkx");
  std::string leave = "\x1B[0m" + painter.showCursor + keys_->StringCapability("rmkx") + keys_->StringCapability("rmcup");
  UseCharacterSet(characterSet, painter, enter, leave);
  tty_.SetModeBytes(enter, leave);

  screen_.emplace(80, 24, painter);
  MeasureSize();

  // Exits that bypass Finish still restore the terminal.
  gActiveHost = this;
  static const bool registered = std::atexit(RestoreAtExit) == 0;
  (void)registered;

  epoch_ = Clock::now();
  EnterProgramModes();
}

TerminalHost::~TerminalHost() {
  Restore();
  keys_.reset();
}

void TerminalHost::UseCharacterSet(const std::string& characterSet, PainterOptions& painter, std::string& enter,
                                   std::string& leave) {
  if (IsUtf8(characterSet)) return;
  CharacterEncoder encoder(characterSet);
  const LineDrawingSet lines{keys_->StringCapability("acsc"), keys_->StringCapability("smacs"),
                             keys_->StringCapability("rmacs")};
  CharsetGlyphs glyphs = MakeCharsetGlyphs([&](char32_t cp) { return encoder.Encode(cp); }, lines);
  painter.glyphs = std::move(glyphs.glyphs);
  painter.alternateGlyphs = std::move(glyphs.alternate);
  if (painter.alternateGlyphs.codes.none()) return;
  // Some terminals draw lines only once told to.
  enter += keys_->StringCapability("enacs");
  leave.insert(0, painter.alternateGlyphs.leave);
}

std::string TerminalHost::TerminalText(const std::string& cp437) const {
  std::string text;
  for (const char ch : cp437) {
    const auto code = static_cast<std::uint8_t>(ch);
    if (painter_.alternateGlyphs.codes.test(code)) {
      text.push_back(AsciiLookAlike(code));
    } else {
      text += (*painter_.glyphs)[code];
    }
  }
  return text;
}

void TerminalHost::EnterProgramModes() {
  tty_.Enter();
  screen_->Invalidate();
}

void TerminalHost::Restore() {
  if (gActiveHost == this) gActiveHost = nullptr;
  tty_.Leave();
  signals_.Release();
}

void RestoreAtExit() {
  if (gActiveHost) gActiveHost->Restore();
}

void TerminalHost::MeasureSize() {
  int columns = 0, rows = 0;
  if (const auto size = tty_.Size()) std::tie(columns, rows) = *size;
  if (columns <= 0) columns = std::max(keys_->NumberCapability("cols"), 80);
  if (rows <= 0) rows = std::max(keys_->NumberCapability("lines"), 24);
  screen_->Resize(columns, rows);
}

void TerminalHost::EndAsBreak() { ByteStream::EndAsHangUp(); }

void TerminalHost::WriteOut(const std::string& bytes) {
  if (!tty_.Write(bytes)) EndAsBreak();
}

void TerminalHost::Show(const Machine& machine, bool waitingForKey) {
  std::string out;
  screen_->Update(machine, waitingForKey, out);
  if (!out.empty()) WriteOut(out);
}

void TerminalHost::Suspend() {
  // The program's clock does not run while stopped.
  const Clock::time_point stopped = Clock::now();
  tty_.Suspend(signals_);
  epoch_ += Clock::now() - stopped;
  MeasureSize();
  screen_->Invalidate();
}

void TerminalHost::TakeSignals(Machine& machine) {
  signals_.DrainWake();
  const NotedSignals noted = signals_.Take();
  if (noted.hangUp) EndAsBreak();
  if (noted.interrupt) machine.keyboard.PressBreak();
  if (noted.suspend) Suspend();
  // Stopped from outside: the shell may have changed the terminal meanwhile.
  if (noted.continued && !noted.suspend) EnterProgramModes();
  if (noted.resized) MeasureSize();
}

void TerminalHost::TakeKeys(Machine& machine) {
  // Readable with nothing to read: the terminal has ended.
  if (tty_.Stream().NothingToRead()) EndAsBreak();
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
    switch (tty_.Stream().WaitForInput(deadline)) {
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
  if (tty_.Entered()) WriteOut("\a");
}

bool TerminalHost::LeaveFinalPicture(const Machine& machine, const std::string& lastLine) {
  std::string out;
  screen_->Update(machine, true, out);
  const CellGrid& frame = screen_->Frame();
  if (frame.rows == 0 || frame.columns == 0) return false;
  const auto blank = [](const TermCell& cell) { return (cell.ch == ' ' || cell.ch == 0) && cell.background == 0; };
  bool lineShown = false;
  std::optional<CellPosition> next;
  if (!machine.InGraphics()) {
    // The console ends a program with its line, CR and LF; a long line
    // may have wrapped.
    const TextScreen& text = machine.text;
    if (!lastLine.empty() && text.cursorColumn == 0) {
      std::string before;
      for (int row = std::max(text.cursorRow - 3, 0); row < text.cursorRow; ++row) {
        for (int column = 0; column < text.Columns(); ++column) before.push_back(static_cast<char>(text.At(column, row).ch));
      }
      before.erase(before.find_last_not_of(' ') + 1);
      lineShown = before.ends_with(lastLine);
    }
    const bool cleared = std::all_of(frame.cells.begin(), frame.cells.end(), blank);
    next = cleared ? CellPosition{0, 0} : frame.cursor;
  }
  if (!next) {
    // Below the last row that shows anything.
    int row = frame.rows - 1;
    while (row >= 0 && std::all_of(frame.cells.begin() + row * frame.columns,
                                   frame.cells.begin() + (row + 1) * frame.columns, blank)) {
      --row;
    }
    next = CellPosition{0, std::min(row + 1, frame.rows - 1)};
    if (row + 1 >= frame.rows) out += "\x1B[" + std::to_string(frame.rows) + "H\r\n";
  }
  if (next->row < frame.rows) out += "\x1B[" + std::to_string(next->row + 1) + ";" + std::to_string(next->column + 1) + "H";
  tty_.Write(out, Clock::now() + std::chrono::milliseconds(500));
  return lineShown;
}

void TerminalHost::Finish(Machine& machine, int /*exitCode*/, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  try {
    const bool lineShown = !alternateScreen_ && tty_.Entered() && LeaveFinalPicture(machine, lastLine);
    Restore();
    // The line that ended the program stays readable on a line of its own.
    if (!lastLine.empty() && !lineShown) {
      tty_.Write(TerminalText(lastLine) + "\r\n", Clock::now() + std::chrono::milliseconds(500));
    }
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
