/*
 * Carries one caller's session by passing the program's waits, key reads and bell to a LineEngine
 * that works over a transport chosen from the settings. The engine calls back into the host
 * through the startup lambda, which sets up the screen and writes the log's start line from what
 * the terminal answered. Finish closes the session: it paints the final picture, leaves the cursor
 * on a clean row, logs how the session ended and releases the line. Transport, log and watch are
 * shared with the engine.
 */
#include "hosts/door/door_host.h"

#include <algorithm>
#include <chrono>

#include "host_shared/line/descriptor_line.h"
#include "hosts/door/door_startup.h"
#include "hosts/door/socket_line.h"
#include "hosts/door/telnet_line.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

using namespace std::chrono_literals;

// The colours the door leaves the caller's terminal in, at every end: its
// own and a crash's.
constexpr const char* kLeaveBytes = "\x1B[0m";
constexpr const char* kNotSaved = "The application was not saved.";

// Only the plain line takes both descriptors; the socket transports are given outputFd alone. A
// new DoorLine value needs its own case, because the pointer is used right after the switch.
std::unique_ptr<DescriptorLine> Transport(const DoorHostSettings& settings) {
  std::unique_ptr<DescriptorLine> line;
  switch (settings.line) {
    case DoorLine::Plain:
      line = std::make_unique<DescriptorLine>(settings.inputFd, settings.outputFd);
      break;
    case DoorLine::BoardSocket:
      line = std::make_unique<TelnetLine>(settings.outputFd, TelnetLine::Negotiation::ByTheBoard);
      break;
    case DoorLine::TelnetServer:
      line = std::make_unique<TelnetLine>(settings.outputFd, TelnetLine::Negotiation::ByTheDoor);
      break;
    case DoorLine::RawSocket:
      line = std::make_unique<SocketLine>(settings.outputFd, settings.terminalType);
      break;
  }
  line->SetModeBytes("", kLeaveBytes);
  return line;
}

DoorStartupSettings StartupSettings(const DoorHostSettings& settings) {
  return {.screenRows = settings.screenRows,
          .charset = settings.charset,
          .lineTellsWindow = settings.line != DoorLine::Plain};
}

// The log callback holds its own shared_ptr, so the log lives for as long as the callback does.
LineSettings DoorLineSettings(const DoorHostSettings& settings, const std::shared_ptr<SysopLog>& log) {
  LineSettings line;
  // On a network line the bytes of one key may come apart by a little.
  line.escapeDelay = 100ms;
  line.leaveTimeout = 1s;
  line.stalledLine = settings.stalledLine;
  // A closed line shows as EPIPE from a write, never as a deadly signal.
  line.signals = {.brokenPipeAsError = true};
  line.log = [log](const std::string& text) { log->Write(text); };
  return line;
}

// The row must lie inside the frame: in 80 columns, row 24 starts at cell 1920. A space or a zero
// on background 0 counts as blank, whatever its foreground.
bool Blank(const CellGrid& frame, int row) {
  const auto first = frame.cells.begin() + static_cast<std::ptrdiff_t>(row) * frame.columns;
  return std::all_of(first, first + frame.columns, [](const TermCell& cell) {
    return (cell.ch == ' ' || cell.ch == 0) && cell.background == 0;
  });
}

// Rows count from 0 here and from 1 on the terminal, so row 24 gives "25H"; the column left out
// means the first.
std::string MoveTo(int row) { return "\x1B[" + std::to_string(row + 1) + "H"; }

// The last bytes: the colours reset and the cursor on a fresh bottom row,
// where the client's own words ("Connection closed") land. After an error
// its line stands whole on a row, and under it that the application was
// not saved.
std::string LeavingRows(const CellGrid& frame, const std::string& errorLine) {
  std::string out = kLeaveBytes;
  if (frame.rows <= 0 || frame.columns <= 0) return out;
  const int bottom = frame.rows - 1;
  // Three rows are needed. With 25 rows, bottom is 24: the error goes on row 22, the not-saved
  // line on row 23 and the cursor on row 24. A shorter screen gets the ordinary ending.
  if (!errorLine.empty() && frame.rows >= 3) {
    const auto width = static_cast<std::size_t>(frame.columns);
    // Cut to the width, so a long error cannot wrap onto the row below it.
    const auto cut = [width](const std::string& text) { return text.substr(0, width); };
    out += MoveTo(bottom - 2) + "\x1B[K" + cut(errorLine) + MoveTo(bottom - 1) + "\x1B[K" + cut(kNotSaved) +
           MoveTo(bottom) + "\x1B[K";
    return out;
  }
  out += MoveTo(bottom);
  // A line feed on the bottom row scrolls the picture up by one, so what stood there is kept and
  // the cursor gets an empty row.
  if (!Blank(frame, bottom)) out += "\r\n";
  return out;
}

class DoorHost : public Host {
 public:
  explicit DoorHost(const DoorHostSettings& settings)
      : settings_(settings),
        log_(settings.log ? settings.log : std::make_shared<SysopLog>(-1, settings.outputFd, "tyx-apply")),
        line_(Transport(settings)),
        watch_(settings.limits),
        engine_(*line_, DoorLineSettings(settings, log_),
                [this, startup = StartupSettings(settings)](LineEngine& engine) {
                  // Logged before the setup goes back to the engine, so the start line can give
                  // the size and encoding found.
                  ScreenSetup setup = StartDoorScreen(engine, startup, *line_);
                  LogStart(setup);
                  return setup;
                }) {
    engine_.SetWatch(&watch_);
  }

  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override {
    return engine_.PauseUntil(machine, deadlineMs);
  }
  Waited WaitForKey(Machine& machine) override { return engine_.WaitForKey(machine); }
  void Bell() override { engine_.Bell(); }
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

 private:
  // The session's first line, once the terminal has answered (or at the
  // end, should the caller go before).
  void LogStart(const std::optional<ScreenSetup>& setup);
  SessionEnd End(int exitCode, const std::string& lastLine) const;

  DoorHostSettings settings_;
  std::shared_ptr<SysopLog> log_;
  // The engine is built on this line and its callbacks use the log, so both, and the watch, must
  // stay declared before engine_: members are destroyed in reverse order.
  std::unique_ptr<DescriptorLine> line_;
  LimitsWatch watch_;
  LineEngine engine_;
  bool started_ = false;
  bool finished_ = false;
};

// Called by the startup lambda with a setup and by Finish without one; the first call wins, so the
// log gets one start line. Details join with commas, as in "terminal ansi, 80x25 code page 437".
void DoorHost::LogStart(const std::optional<ScreenSetup>& setup) {
  if (started_) return;
  started_ = true;
  std::string details = settings_.callerDetails;
  const auto add = [&details](const std::string& more) { details += (details.empty() ? "" : ", ") + more; };
  if (const std::string type = line_->TerminalType(); !type.empty()) add("terminal " + type);
  if (setup) {
    add(std::to_string(setup->size.columns) + "x" + std::to_string(setup->size.rows) + " " +
        (setup->input == InputEncoding::Utf8 ? "UTF-8" : "code page 437"));
  }
  log_->Write(SessionStartLine(settings_.callerAddress, settings_.lineName, details));
}

SessionEnd DoorHost::End(int exitCode, const std::string& lastLine) const {
  SessionEnd end;
  end.length = engine_.SessionLength();
  end.exitCode = exitCode;
  if (settings_.report) end.report = *settings_.report;
  const std::string& reason = engine_.EndReason();
  end.detail = reason;
  // The exit code is judged before the engine's reason: a quit or an error keeps its way even if
  // the line went as well. Only a break is told apart by the reason, and one without a reason is a
  // plain Break.
  if (exitCode == kExitQuit) {
    end.way = SessionEndWay::Quit;
  } else if (exitCode != kExitBreak) {
    end.way = SessionEndWay::Error;
    end.detail = lastLine;
  } else if (reason.empty()) {
    end.way = SessionEndWay::Break;
    end.detail = lastLine;
  } else if (reason == kSignalReason) {
    end.way = SessionEndWay::Signal;
  } else if (reason == kTimeUpReason) {
    end.way = SessionEndWay::TimeUp;
  } else if (reason == kIdleReason) {
    end.way = SessionEndWay::Idle;
  } else {
    // Whatever other reason the engine gives counts as a hang-up, with its text kept as the
    // detail.
    end.way = SessionEndWay::HangUp;
  }
  return end;
}

void DoorHost::Finish(Machine& machine, int exitCode, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  try {
    const bool failed = exitCode != kExitQuit && exitCode != kExitBreak && !lastLine.empty();
    if (TerminalScreen* screen = engine_.Screen()) {
      std::string out;
      screen->Update(machine, false, out);
      // Frame is read after Update, since LeavingRows must judge the bottom row as the caller now
      // sees it.
      out += LeavingRows(screen->Frame(), failed ? lastLine : "");
      engine_.SendBeforeLeaving(out);
      if (failed) engine_.Linger(kLastWordsTime);
    }
    // Does nothing when the start was logged already; otherwise it keeps the start line ahead of
    // the end line.
    LogStart(std::nullopt);
    log_->Write(SessionEndLine(End(exitCode, lastLine)));
    engine_.Release();
  } catch (...) {
    // Finishing must not throw; the process ends right after.
  }
}

}  // namespace

std::unique_ptr<Host> CreateDoorHost(const DoorHostSettings& settings) { return std::make_unique<DoorHost>(settings); }

}  // namespace tyx
