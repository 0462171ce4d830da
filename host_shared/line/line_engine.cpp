#include "host_shared/line/line_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "machine/host.h"

namespace tyx {

namespace {

constexpr const char* kLineGone = kLineGoneReason;
constexpr const char* kSignalled = kSignalReason;

bool Usable(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) >= 0; }

}  // namespace

LineEngine::LineEngine(LineTransport& transport, LineSettings settings, StartupStep startup)
    : transport_(transport),
      settings_(std::move(settings)),
      startup_(std::move(startup)),
      allowance_(settings_.typing),
      sessionStart_(Clock::now()),
      epoch_(sessionStart_) {
  const int in = transport_.InputFd();
  const int out = transport_.OutputFd();
  if (!Usable(in) || !Usable(out)) {
    throw HostUnavailable("the caller's line (descriptor " + std::to_string(in) + ") is not open");
  }
  signals_.emplace(settings_.signals);
  // Armed for crashes and exits that bypass Finish, with the descriptors'
  // flags as found, before the stream changes them.
  crash_.Install(transport_.Undo());
  stream_.emplace(in, out);
  stream_->MakeInputNonBlocking();
  // A hang-up or SIGTERM while output waits on a slow line ends the session
  // at once; the other signals are taken at the next wait.
  stream_->WatchWake(signals_->WakeFd(), [this] {
    signals_->DrainWake();
    if (signals_->HangUpNoted()) EndSession(kSignalled);
  });
  Enter();
}

LineEngine::~LineEngine() {
  // Leaving still writes through stream_, and the stream's wake handler uses signals_, so they go
  // in this order.
  Release();
  crash_.Uninstall();
  // The line goes on (a board's, a shell's): its descriptors' flags as they were.
  stream_.reset();
  signals_.reset();
}

void LineEngine::Enter() {
  transport_.EnterModes();
  entered_ = true;
  crash_.Arm(true);
  // Send would throw SessionEnded on a dead line, and the constructor, which also comes here, has
  // nothing to catch it.
  if (const std::string bytes = transport_.EnterBytes(); !bytes.empty()) SendBeforeLeaving(bytes);
}

void LineEngine::Leave() {
  if (!entered_) return;
  entered_ = false;
  crash_.Arm(false);
  if (const std::string bytes = transport_.LeaveBytes(); !bytes.empty()) SendBeforeLeaving(bytes);
  transport_.LeaveModes();
}

void LineEngine::Release() {
  Leave();
  if (signals_) signals_->Release();
}

std::int64_t LineEngine::SessionMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sessionStart_).count();
}

void LineEngine::Log(const std::string& text) const {
  if (settings_.log) settings_.log(text);
}

void LineEngine::Linger(std::chrono::milliseconds time) {
  const Clock::time_point until = Clock::now() + time;
  try {
    while (stream_ && !stream_->HasGone() && !stream_->HungUp() && !signals_->HangUpNoted()) {
      const auto waited = stream_->WaitForInput(until);
      if (waited == ByteStream::Waited::Deadline) return;
      if (waited == ByteStream::Waited::Input) {
        std::string dropped;
        if (!stream_->Read(dropped)) return;
      }
    }
  } catch (...) {
    // A hang-up from the wake pipe: the lingering is over.
  }
}

void LineEngine::EndSession(const std::string& why) {
  if (endReason_.empty()) endReason_ = why;
  throw SessionEnded{};
}

void LineEngine::Send(std::string_view bytes) {
  std::string line;
  transport_.ToLine(bytes, line);
  if (!stream_->Write(line, Clock::now() + settings_.stalledLine)) {
    // A failed write on a line that is still there is told as a stall. The default 60000 ms
    // compares equal to one minute, while a bound of 5000 gives "5000 ms".
    const auto bound = settings_.stalledLine;
    EndSession(stream_->HasGone() ? kLineGone
               : bound == std::chrono::minutes(1)
                   ? "the caller's line took nothing for a minute"
                   : "the caller's line took nothing for " + std::to_string(bound.count()) + " ms");
  }
}

bool LineEngine::SendBeforeLeaving(std::string_view bytes) {
  if (!stream_ || stream_->HasGone()) return false;
  std::string line;
  transport_.ToLine(bytes, line);
  try {
    return stream_->Write(line, Clock::now() + settings_.leaveTimeout);
  } catch (...) {
    // A hang-up while leaving (from the wake pipe) ends only this write:
    // leaving goes on, in Finish and in the destructor alike.
    return false;
  }
}

void LineEngine::Bell() {
  try {
    if (!entered_ || !stream_ || stream_->HasGone()) return;
    std::string line;
    transport_.ToLine("\a", line);
    stream_->Write(line, Clock::now());
  } catch (...) {
    // A hang-up noted meanwhile stays noted; the next wait ends the session.
  }
}

void LineEngine::TakeInput() {
  std::string raw;
  const bool open = stream_->Read(raw);
  std::string data;
  LineNews news;
  transport_.FromLine(raw, data, news);
  if (news.windowSize && screen_) screen_->Resize(news.windowSize->columns, news.windowSize->rows);
  decoder_.Feed(data, events_);
  // Each read starts the delay afresh: with 100 ms, an Esc at 0 is due at 100, but more bytes at
  // 40 that still leave the decoder waiting move that to 140.
  escapeDeadline_.reset();
  if (decoder_.Waiting()) escapeDeadline_ = Clock::now() + settings_.escapeDelay;
  if (!open) EndSession(kLineGone);
  // Once the caller has hung up, what they typed last still counts, but not
  // a flood left in the line: nobody is there to see it taken.
  if (stream_->HungUp()) {
    readAfterHangUp_ += raw.size();
    if (readAfterHangUp_ > ByteStream::kReadChunk) EndSession(kLineGone);
  }
}

std::optional<CellPosition> LineEngine::AskCursorPosition(std::string_view ask, std::chrono::milliseconds timeout) {
  Send(ask);
  const Clock::time_point until = Clock::now() + timeout;
  while (Clock::now() < until) {
    const auto waited = stream_->WaitForInput(until);
    if (waited == ByteStream::Waited::Gone) EndSession(kLineGone);
    if (waited != ByteStream::Waited::Input) continue;
    TakeInput();
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->kind != TerminalEvent::Kind::CursorPosition) continue;
      // Terminals count from 1, so a report of column 81, row 25 becomes 80, 24.
      const CellPosition at{it->column - 1, it->row - 1};
      events_.erase(it);
      return at;
    }
  }
  return std::nullopt;
}

void LineEngine::RunStartup() {
  // screen_ doubles as the mark that start-up ran; it is set only after startup_ returns, so a
  // step that throws is run again at the next call.
  if (screen_) return;
  const Clock::time_point asked = Clock::now();
  ScreenSetup setup = startup_(*this);
  decoder_.SetEncoding(setup.input, std::move(setup.reader));
  for (const auto& [bytes, key] : setup.keys) decoder_.Learn(bytes, key);
  screen_.emplace(setup.size.columns, setup.size.rows, std::move(setup.painter));
  // Moves the program's time 0 by the time spent: after 300 ms of asking, ProgramMs reads as if
  // they had not passed, while SessionMs counts them.
  epoch_ += Clock::now() - asked;
}

void LineEngine::SetNotice(const std::string& text) {
  if (screen_) screen_->SetNotice(text, kNoticeCell);
}

void LineEngine::Deliver(Machine& machine) {
  if (events_.empty()) return;
  const std::int64_t nowMs = SessionMs();
  // Once a key is refused, so is the rest of this read: a flood is dropped
  // at the cost of its decoding.
  bool taking = true;
  for (const TerminalEvent& event : events_) {
    switch (event.kind) {
      case TerminalEvent::Kind::Key:
        // Beyond what a person types, or what the program can take, typing
        // is dropped, never piled up.
        taking = taking && machine.keyboard.Queued() < kMaxTypeAhead && allowance_.Take(nowMs);
        if (taking) machine.keyboard.Press(event.key);
        break;
      case TerminalEvent::Kind::Break:
        machine.keyboard.PressBreak();
        break;
      case TerminalEvent::Kind::CursorPosition:
        break;  // only asked for at the start
    }
  }
  // Dropped keys still say someone is there.
  Check(machine, LineWatch::Moment::KeyTyped);
  events_.clear();
}

void LineEngine::Check(Machine& machine, LineWatch::Moment moment) {
  if (!watch_) return;
  const LineWatch::Verdict verdict = watch_->On(moment, SessionMs());
  if (verdict.notice) SetNotice(*verdict.notice);
  if (!verdict.end) return;
  // Shown first so that the caller can still read the notice; this needs screen_, so RunStartup
  // must have run.
  Show(machine, false);
  EndSession(*verdict.end);
}

void LineEngine::Show(const Machine& machine, bool waitingForKey) {
  std::string out;
  screen_->Update(machine, waitingForKey, out);
  if (!out.empty()) Send(out);
}

void LineEngine::Remeasure() {
  if (const auto size = transport_.WindowSize(); size && screen_) screen_->Resize(size->columns, size->rows);
}

void LineEngine::Suspend() {
  // The program's clock does not run while stopped.
  const Clock::time_point stopped = Clock::now();
  Leave();
  signals_->StopProcess();
  Enter();
  epoch_ += Clock::now() - stopped;
  Remeasure();
  screen_->Invalidate();
}

void LineEngine::TakeSignals(Machine& machine) {
  // Drained before the notes are taken: a signal landing between the two costs one needless wake,
  // while the other order could swallow its wake and leave it unnoticed.
  signals_->DrainWake();
  const NotedSignals noted = signals_->Take();
  if (noted.hangUp) EndSession(kSignalled);
  if (noted.interrupt) machine.keyboard.PressBreak();
  if (noted.suspend) Suspend();
  // Stopped from outside: the shell may have changed the terminal meanwhile.
  if (noted.continued && !noted.suspend) {
    Enter();
    screen_->Invalidate();
  }
  if (noted.resized) Remeasure();
}

void LineEngine::Wait(Machine& machine, std::optional<Clock::time_point> until) {
  for (;;) {
    TakeSignals(machine);
    // Before Deliver, so that a lone Esc whose time is up reaches the keyboard in this same pass.
    if (escapeDeadline_ && Clock::now() >= *escapeDeadline_) {
      escapeDeadline_.reset();
      decoder_.Timeout(events_);
    }
    Deliver(machine);
    Check(machine, LineWatch::Moment::Tick);
    Show(machine, !until);
    // Tested after a full pass, so keys typed ahead return without blocking, yet the screen is
    // brought up to date; the same holds for a deadline already past.
    if (!until && (machine.keyboard.HasCode() || machine.keyboard.BreakPending())) return;
    if (until && Clock::now() >= *until) return;

    // The earliest time wins: a pause until 500 ms, an Esc due at 100 and a limit at 300 wake the
    // loop at 100. With none of them, it waits without a deadline.
    std::optional<Clock::time_point> deadline = until;
    const auto sooner = [&deadline](Clock::time_point at) { deadline = deadline ? std::min(*deadline, at) : at; };
    if (escapeDeadline_) sooner(*escapeDeadline_);
    if (watch_) {
      // Limits count in session time, which start-up and suspension do not shift, hence
      // sessionStart_ and not epoch_.
      if (const auto change = watch_->NextChangeMs()) sooner(sessionStart_ + std::chrono::milliseconds(*change));
    }
    switch (stream_->WaitForInput(deadline)) {
      case ByteStream::Waited::Input:
        TakeInput();
        break;
      case ByteStream::Waited::Woken:
      case ByteStream::Waited::Deadline:
        break;  // taken at the top
      case ByteStream::Waited::Gone:
        EndSession(kLineGone);
    }
  }
}

std::uint64_t LineEngine::ProgramMs() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch_).count();
  // Held at 0, as a negative count would become a huge unsigned one.
  return static_cast<std::uint64_t>(std::max<long long>(elapsed, 0));
}

Waited LineEngine::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
  try {
    // First, because it may move epoch_, from which the next line works out the deadline.
    RunStartup();
    Wait(machine, epoch_ + std::chrono::milliseconds(deadlineMs));
  } catch (const SessionEnded&) {
    // EndSession: the line has gone, a signal or a limit ended the session.
    return Waited{ProgramMs(), HostEnd::Gone, {}};
  }
  // The deadline itself, not the time now: waking at 503 for a deadline of 500 still gives 500.
  return Waited{deadlineMs, HostEnd::NotEnded, {}};
}

Waited LineEngine::WaitForKey(Machine& machine) {
  try {
    RunStartup();
    Check(machine, LineWatch::Moment::WaitBegins);
    Wait(machine, std::nullopt);
    Check(machine, LineWatch::Moment::WaitEnds);
  } catch (const SessionEnded&) {
    return Waited{ProgramMs(), HostEnd::Gone, {}};
  }
  return Waited{ProgramMs(), HostEnd::NotEnded, {}};
}

}  // namespace tyx
