#include "hosts/web/web_host.h"

#include <algorithm>
#include <cstring>

#include "host_shared/picture/blink.h"
#include "machine/cp437.h"
#include "machine/pc_keys.h"

namespace tyx::web {

namespace {

// Canvas sizes beyond this are drawn no larger (browsers refuse bigger ones).
constexpr int kLargestSide = 16384;

// The scaler's 0x00RRGGBB as the canvas wants it: bytes R, G, B, opaque A.
void ToCanvasOrder(std::uint32_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = pixels[i];
    pixels[i] = 0xFF000000u | (v & 0x00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  }
}

bool HasBlinkingCells(const Machine& machine) {
  if (machine.InGraphics()) return false;
  const auto& cells = machine.text.Cells();
  return std::any_of(cells.begin(), cells.end(), [](const TextCell& cell) { return (cell.attribute & 0x80) != 0; });
}

}  // namespace

WebHost::WebHost(Page& page) : page_(page) { clock_.Start(page_.NowMs()); }

void WebHost::BeginSession() {
  clock_.Start(page_.NowMs());
  keys_.clear();
  breakPending_ = false;
  restartAsked_ = false;
  shownVersion_.reset();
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

void WebHost::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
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
}

void WebHost::WaitForKey(Machine& machine) {
  machine_ = &machine;
  Keyboard& keyboard = machine.keyboard;
  Deliver(machine);
  while (!keyboard.HasCode() && !keyboard.BreakPending()) {
    Present(machine, true);
    WaitUntil(clock_.Hidden() ? std::nullopt : NextBlink(machine, true));
    Deliver(machine);
  }
  const auto now = static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs()));
  machine.clockMs = std::max(machine.clockMs, now);
}

void WebHost::Finish(Machine& machine, int exitCode, const std::string& lastLine) {
  Present(machine, false);
  machine_ = nullptr;
  page_.Finished(exitCode, Cp437ToUtf8(lastLine));
}

void WebHost::WaitForRestart() {
  while (!restartAsked_) {
    if (resized_ && shown_.width > 0) {
      const IndexedFrame last = shown_;
      Show(last, true);
    }
    page_.Wait(std::nullopt);
  }
}

std::optional<double> WebHost::NextBlink(const Machine& machine, bool cursor) const {
  if (machine.InGraphics()) return std::nullopt;
  const auto now = static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs()));
  std::optional<std::uint64_t> next;
  if (cursor) next = picture::NextToggle(now, picture::kCursorFrames);
  if (HasBlinkingCells(machine)) {
    const std::uint64_t blink = picture::NextToggle(now, picture::kCharacterBlinkFrames);
    next = next ? std::min(*next, blink) : blink;
  }
  if (!next) return std::nullopt;
  return clock_.PageMsAt(static_cast<double>(*next));
}

void WebHost::Present(const Machine& machine, bool cursor) {
  if (width_ <= 0 || height_ <= 0 || clock_.Hidden()) return;
  const picture::BlinkPhase phase = picture::BlinkAt(static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs())));
  FrameOptions options;
  options.blinkVisible = !HasBlinkingCells(machine) || phase.charactersVisible;
  options.showCursor = !machine.InGraphics() && cursor && phase.cursorOn;
  if (!resized_ && shownVersion_ == machine.pictureVersion && shownCursor_ == options.showCursor &&
      shownBlinkVisible_ == options.blinkVisible) {
    return;
  }
  RenderFrame(machine, options, frame_);
  Show(frame_, resized_);
  shownVersion_ = machine.pictureVersion;
  shownCursor_ = options.showCursor;
  shownBlinkVisible_ = options.blinkVisible;
}

void WebHost::Show(const IndexedFrame& frame, bool whole) {
  const picture::Rect area = picture::FitPicture({width_, height_});
  if (area.width <= 0 || area.height <= 0) return;
  const std::size_t pitch = static_cast<std::size_t>(width_);
  std::uint32_t* topLeft = nullptr;
  const auto rowStart = [&](int row) { return topLeft + static_cast<std::size_t>(row) * pitch; };

  int firstRow = 0;
  int lastRow = frame.height - 1;
  if (!whole && (shown_.width != frame.width || shown_.height != frame.height)) whole = true;
  if (whole) {
    // Opaque black everywhere, the bars beside or around the picture included.
    pixels_.assign(pitch * static_cast<std::size_t>(height_), 0xFF000000u);
  } else {
    // Only the rows that changed: a cursor's blink or a type-out step
    // touches a few.
    const std::size_t width = static_cast<std::size_t>(frame.width);
    const auto rowDiffers = [&](int row) {
      const std::size_t start = static_cast<std::size_t>(row) * width;
      return std::memcmp(frame.pixels.data() + start, shown_.pixels.data() + start, width) != 0;
    };
    while (firstRow <= lastRow && !rowDiffers(firstRow)) ++firstRow;
    while (lastRow >= firstRow && !rowDiffers(lastRow)) --lastRow;
    if (firstRow > lastRow) return;
  }
  topLeft = pixels_.data() + static_cast<std::size_t>(area.y) * pitch + static_cast<std::size_t>(area.x);
  const picture::PictureScaler::Rows rows =
      scaler_.ScaleRows(frame, {area.width, area.height}, topLeft, pitch, firstRow, lastRow);
  for (int row = rows.first; row < rows.end; ++row) ToCanvasOrder(rowStart(row), static_cast<std::size_t>(area.width));
  if (&frame != &shown_) shown_ = frame;
  if (whole) {
    page_.Present(pixels_.data(), width_, height_, 0, height_);
    resized_ = false;
  } else if (rows.end > rows.first) {
    page_.Present(pixels_.data(), width_, height_, area.y + rows.first, area.y + rows.end);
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

void WebHost::Resize(int width, int height) {
  width_ = std::clamp(width, 0, kLargestSide);
  height_ = std::clamp(height, 0, kLargestSide);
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

void WebHost::Restart() { restartAsked_ = true; }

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
