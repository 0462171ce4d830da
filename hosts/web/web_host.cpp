#include "hosts/web/web_host.h"

#include <algorithm>

#include "hosts/web/canvas_surface.h"
#include "machine/cp437.h"
#include "machine/pc_keys.h"

namespace tyx::web {

WebHost::WebHost(Page& page) : page_(page) { clock_.Start(page_.NowMs()); }

void WebHost::BeginSession() {
  clock_.Start(page_.NowMs());
  keys_.clear();
  breakPending_ = false;
  restartAsked_ = false;
  blink_.Forget();
  presenter_.Forget();
  answer_.reset();
  finished_ = false;
}

void WebHost::Deliver(Machine& machine) {
  for (const KeyPress& key : keys_) machine.keyboard.Press(key);
  keys_.clear();
  if (breakPending_) machine.keyboard.PressBreak();
  breakPending_ = false;
}

void WebHost::WaitUntil(std::optional<double> pageMs) {
  if (!pageMs) {
    page_.Wait(std::nullopt);
    return;
  }
  page_.Wait(std::max(0.0, *pageMs - page_.NowMs()));
}

Waited WebHost::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
  machine_ = &machine;
  for (;;) {
    Deliver(machine);
    Present(machine, false);
    if (clock_.ProgramMs(page_.NowMs()) >= static_cast<double>(deadlineMs)) break;
    if (clock_.Hidden()) {
      WaitUntil(std::nullopt);  // until the page is shown again
      continue;
    }
    double wake = clock_.PageMsAt(static_cast<double>(deadlineMs));
    if (const std::optional<double> blink = NextBlink(machine, false)) wake = std::min(wake, *blink);
    WaitUntil(wake);
  }
  Deliver(machine);
  return Waited{deadlineMs, HostEnd::NotEnded, {}};
}

Waited WebHost::WaitForKey(Machine& machine) {
  machine_ = &machine;
  Keyboard& keyboard = machine.keyboard;
  FollowLine(machine);
  Deliver(machine);
  while (!keyboard.HasCode() && !keyboard.BreakPending()) {
    Present(machine, true);
    WaitUntil(clock_.Hidden() ? std::nullopt : NextBlink(machine, true));
    Deliver(machine);
  }
  return Waited{static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs())), HostEnd::NotEnded, {}};
}

void WebHost::Finish(Machine& machine, int exitCode, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  Present(machine, false);
  machine_ = nullptr;
  page_.Finished(exitCode, Cp437ToUtf8(lastLine));
}

void WebHost::WaitForRestart() {
  while (!restartAsked_) {
    if (width_ > 0 && height_ > 0 && !clock_.Hidden()) {
      const picture::Rect area = view_ ? ViewArea(*view_, viewGlyphHeight_) : picture::FitPicture({width_, height_});
      CanvasSurface surface(pixels_, width_, height_);
      if (resized_) Show(presenter_.Redraw(area, surface), area);
      resized_ = false;
    }
    page_.Wait(std::nullopt);
  }
}

std::optional<double> WebHost::NextBlink(const Machine& machine, bool cursor) {
  const auto now = static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs()));
  const std::optional<std::uint64_t> next = blink_.NextChange(machine, cursor, now);
  if (!next) return std::nullopt;
  return clock_.PageMsAt(static_cast<double>(*next));
}

void WebHost::Present(const Machine& machine, bool cursor) {
  if (width_ <= 0 || height_ <= 0 || clock_.Hidden()) return;
  const FrameOptions options =
      blink_.OptionsAt(machine, cursor, static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs())));
  if (resized_) presenter_.DrawWhole();
  resized_ = false;
  // A screen too small for the whole text screen shows a window onto it
  // that follows the cursor; the graphics screens are shown whole.
  if (viewColumns_ > 0 && !machine.InGraphics()) {
    view_ = picture::FollowCursor(machine, view_.value_or(picture::TextWindow{}), viewColumns_, width_, height_);
    viewGlyphHeight_ = GlyphHeight(machine.mode);
  } else {
    view_.reset();
  }
  const picture::Rect area = view_ ? ViewArea(*view_, viewGlyphHeight_) : picture::FitPicture({width_, height_});
  CanvasSurface surface(pixels_, width_, height_);
  Show(presenter_.Present(machine, options, area, surface, view_ ? &*view_ : nullptr), area);
}

picture::Rect WebHost::ViewArea(const picture::TextWindow& view, int glyphHeight) const {
  int width = width_;
  int height = picture::WindowHeightAt(view, glyphHeight, width_);
  if (height > height_ && height > 0) {
    width = static_cast<int>(static_cast<long long>(width_) * height_ / height);
    height = height_;
  }
  return {(width_ - width) / 2, (height_ - height) / 2, width, height};
}

void WebHost::Show(const picture::PicturePresenter::Drawn& drawn, picture::Rect area) {
  if (drawn.whole) {
    page_.Present(pixels_.data(), width_, height_, 0, height_);
  } else if (drawn.end > drawn.first) {
    page_.Present(pixels_.data(), width_, height_, area.y + drawn.first, area.y + drawn.end);
  }
}

bool WebHost::KeyWentDown(const KeyDown& down) {
  const KeyAction action = MapKeyDown(down);
  if (action.kind == KeyAction::Kind::Break) breakPending_ = true;
  for (const KeyPress& press : action.presses) keys_.push_back(press);
  return action.Taken();
}

void WebHost::Text(std::string_view utf8) {
  for (const std::uint8_t code : TypedCodes(utf8)) keys_.push_back(KeyPress::Plain(code));
}

void WebHost::Break() { breakPending_ = true; }

void WebHost::SetView(int columns) {
  const int wanted = columns > 0 ? std::min(columns, kTextColumns) : 0;
  if (wanted == viewColumns_) return;
  viewColumns_ = wanted;
  resized_ = true;  // view_ stays: it says what the canvas shows until the next picture
}

std::optional<picture::TextWindow> WebHost::View() const { return view_; }

void WebHost::Resize(int width, int height) {
  const picture::Size size = CanvasSize(width, height);
  width_ = size.width;
  height_ = size.height;
  resized_ = true;
}

void WebHost::SetHidden(bool hidden) {
  const double now = page_.NowMs();
  if (hidden) {
    clock_.Hide(now);
  } else {
    clock_.Show(now);
    resized_ = true;  // the canvas may have been resized meanwhile; draw it whole
  }
}

void WebHost::SetLook(picture::Look look) {
  if (look == presenter_.CurrentLook()) return;
  presenter_.SetLook(look);
  resized_ = true;  // drawn whole again, even after the program's end
}

void WebHost::Restart() { restartAsked_ = true; }

void WebHost::FollowLine(const Machine& machine) {
  std::string line;
  if (machine.InGraphics()) {
    answer_.reset();
  } else {
    const TextScreen& screen = machine.text;
    const auto blank = [&](int column) {
      const std::uint8_t ch = screen.At(column, screen.cursorRow).ch;
      return ch == ' ' || ch == 0;
    };
    if (!answer_ || answer_->row != screen.cursorRow) {
      // A new line: it is typed from the cursor into the blank cells there
      // (a closing bracket or the row's end bounds it).
      Answer answer{screen.cursorRow, screen.cursorColumn, screen.cursorColumn};
      while (answer.end < screen.Columns() && blank(answer.end)) ++answer.end;
      answer_ = answer;
    }
    int end = answer_->end;
    while (end > answer_->column && blank(end - 1)) --end;
    std::string cp437;
    for (int column = answer_->column; column < end; ++column) {
      cp437.push_back(static_cast<char>(screen.At(column, screen.cursorRow).ch));
    }
    line = Cp437ToUtf8(cp437);
  }
  if (line == lineShown_) return;
  lineShown_ = line;
  page_.ShowLine(line);
}

std::string WebHost::ScreenText() const {
  if (!machine_) return {};
  std::string text;
  if (machine_->InGraphics()) {
    for (const TextRun& run : machine_->pixels.runs) text += Cp437ToUtf8(run.text) + "\n";
    return text;
  }
  const TextScreen& screen = machine_->text;
  for (int row = 0; row < screen.Rows(); ++row) {
    std::string line;
    for (int column = 0; column < screen.Columns(); ++column) line.push_back(static_cast<char>(screen.At(column, row).ch));
    text += Cp437ToUtf8(line) + "\n";
  }
  return text;
}

std::uint64_t WebHost::ProgramMs() const { return static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs())); }

}  // namespace tyx::web
