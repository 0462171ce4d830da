/*
 * Runs the program's waits on a page and draws its picture between them. Page events put keys in a
 * queue or change flags, sizes and the view, and draw nothing themselves. The loops in PauseUntil
 * and WaitForKey pass the queue to the machine's keyboard, present the picture, then suspend until
 * the page has news or the next blink or deadline is due. A session goes from BeginSession through
 * these waits to Finish and WaitForRestart, which still redraws the last picture. The flag
 * resized_ joins the two sides: an event sets it, and the next drawing made at a usable size
 * clears it.
 */
#include "hosts/web/web_host.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "hosts/web/canvas_surface.h"
#include "hosts/web/page_announcer.h"
#include "machine/cp437.h"
#include "machine/pc_keys.h"

namespace tyx::web {

namespace {

// A menu item's line, "[A] :  Apply" after any spaces: where its "[" is, or npos.
std::size_t MenuItemAt(const TextRun& run) {
  const std::size_t at = run.text.find_first_not_of(' ');
  // The npos test comes first because npos + 3 would wrap round to a small number. "  [A] :
  // Apply" gives 2; "[F10]" fails, as its third character is no "]".
  if (at == std::string::npos || run.text.size() < at + 3 || run.text[at] != '[' || run.text[at + 2] != ']') {
    return std::string::npos;
  }
  return at;
}

// Changes ASCII letters alone; code page 437's accented letters pass through as they are.
char Upper(std::uint8_t code) { return static_cast<char>(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code); }

// The graphics screen in cells of 8x8.
constexpr int kCell = 8;
// 80 columns by 60 rows, the same units as a text window, so that one view type serves both kinds
// of screen.
constexpr picture::TextWindow kWholeGraphics{0, 0, 640 / kCell, 480 / kCell};

}  // namespace

WebHost::WebHost(Page& page) : page_(page) { clock_.Start(page_.NowMs()); }

// The canvas size, the view and the chosen look belong to the page and outlast a session, so they
// are not reset here.
void WebHost::BeginSession() {
  clock_.Start(page_.NowMs());
  keys_.clear();
  breakPending_ = false;
  restartAsked_ = false;
  blink_.Forget();
  presenter_.Forget();
  answer_.reset();
  finished_ = false;
  panned_ = false;
  composition_.clear();
  // A new version keeps Shown from taking an old session's copy for a new machine whose picture
  // number happens to be the same.
  ++compositionVersion_;
  screenTold_.clear();
  // TellScreen computes -1 or more, so -2 makes a session's first screen count as changed even
  // when it is empty.
  cursorLineTold_ = -2;
  firstDelivered_.reset();
}

void WebHost::Deliver(Machine& machine) {
  // Noted before the keys go in, while the keyboard is still empty: this is the key the program
  // will read next. With codes already waiting, the next key read would be another one.
  if (!keys_.empty() && !machine.keyboard.HasCode()) firstDelivered_ = keys_.front();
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
  // A deadline already past becomes a wait of 0, not a negative one.
  page_.Wait(std::max(0.0, *pageMs - page_.NowMs()));
}

// The picture is presented before the deadline is tested, so a pause that is already over still
// shows what the program drew. The result carries the deadline itself, not the later moment at
// which the page woke.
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
    // The earlier of the two ends the wait: with the deadline at 1000 and a blink at 700, it wakes
    // at 700, draws, and waits again for 1000.
    double wake = clock_.PageMsAt(static_cast<double>(deadlineMs));
    if (const std::optional<double> blink = NextBlink(machine, false)) wake = std::min(wake, *blink);
    WaitUntil(wake);
  }
  // Takes along keys that were queued since the top of the loop.
  Deliver(machine);
  return Waited{deadlineMs, HostEnd::NotEnded, {}};
}

Waited WebHost::WaitForKey(Machine& machine) {
  machine_ = &machine;
  Keyboard& keyboard = machine.keyboard;
  // The page is told about the screen before any key is delivered, while it stands as the program
  // left it for this question.
  FollowLine(machine);
  TellScreen(machine);
  // Forgets a key noted during a pause, so that ConfirmKey speaks of a key that came in during
  // this wait.
  firstDelivered_.reset();
  Deliver(machine);
  // A key or Break already waiting ends the wait at once, without drawing.
  while (!keyboard.HasCode() && !keyboard.BreakPending()) {
    Present(machine, true);
    WaitUntil(clock_.Hidden() ? std::nullopt : NextBlink(machine, true));
    Deliver(machine);
  }
  if (firstDelivered_ && machine.InGraphics()) ConfirmKey(machine, *firstDelivered_);
  return Waited{static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs())), HostEnd::NotEnded, {}};
}

void WebHost::Finish(Machine& machine, int exitCode, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  Present(machine, false);
  TellScreen(machine);
  // Must follow Present, which would report a text screen as shown again.
  TellTextScreen(false);
  // From here Tap and ScreenText find no machine, so they do not reach into one whose session is
  // over.
  machine_ = nullptr;
  page_.Finished(exitCode, Cp437ToUtf8(lastLine));
}

void WebHost::WaitForRestart() {
  while (!restartAsked_) {
    if (width_ > 0 && height_ > 0 && !clock_.Hidden()) {
      // The machine is no longer at hand, so the area is worked out from the last view and its
      // mode, and the presenter redraws what it last had.
      viewArea_ = view_ ? WindowArea(*view_, viewMode_, width_, height_) : picture::FitPicture({width_, height_});
      CanvasSurface surface(pixels_, width_, height_);
      if (resized_) Show(presenter_.Redraw(viewArea_, surface), viewArea_);
      // Cleared inside the size and visibility test: a redraw asked for while the page is hidden
      // stays due until it is shown.
      resized_ = false;
    }
    page_.Wait(std::nullopt);
  }
}

std::optional<double> WebHost::NextBlink(const Machine& machine, bool cursor) {
  const auto now = static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs()));
  const std::optional<std::uint64_t> next = blink_.NextChange(machine, cursor, now);
  if (!next) return std::nullopt;
  // Blink times are in program time; converted to page time, they can be compared with a wake time
  // and given to WaitUntil.
  return clock_.PageMsAt(static_cast<double>(*next));
}

void WebHost::Present(const Machine& running, bool cursor) {
  // Comes before the early return, so the page learns of a change of screen even while nothing can
  // be drawn.
  TellTextScreen(!running.InGraphics());
  if (width_ <= 0 || height_ <= 0 || clock_.Hidden()) return;
  const Machine& machine = Shown(running);
  const FrameOptions options =
      blink_.OptionsAt(machine, cursor, static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs())));
  if (resized_) presenter_.DrawWhole();
  resized_ = false;
  // A screen too small for the whole picture shows a window onto it: at the
  // cursor on a text screen, where the text is on the graphics screen. A
  // window the visitor moved stays until the next key.
  if (viewColumns_ > 0 && panned_ && view_ && viewMode_ == machine.mode) {
    // The mode must match because a window's rows and columns are counted on the screen it was
    // placed in; after a mode change the view is placed anew. The area is computed again, as the
    // canvas may have a new size.
    viewArea_ = WindowArea(*view_, machine.mode, width_, height_);
  } else {
    panned_ = false;
    const CanvasView view = ViewFor(machine, viewColumns_, view_, width_, height_);
    view_ = view.window;
    viewArea_ = view.area;
    viewMode_ = machine.mode;
  }
  CanvasSurface surface(pixels_, width_, height_);
  Show(presenter_.Present(machine, options, viewArea_, surface, view_ ? &*view_ : nullptr), viewArea_);
}

const Machine& WebHost::Shown(const Machine& machine) {
  const bool compose = !composition_.empty() && !machine.InGraphics();
  if (compose != showingComposed_) presenter_.Forget();  // the two machines number their pictures alike
  showingComposed_ = compose;
  if (!compose) return machine;
  const std::pair<std::uint64_t, std::uint64_t> of{machine.pictureVersion, compositionVersion_};
  // Blink redraws change neither version, so they reuse the copy instead of copying the whole
  // machine again.
  if (of == composedOf_ && composed_) return *composed_;
  presenter_.Forget();
  composedOf_ = of;
  if (!composed_) composed_ = std::make_unique<Machine>();
  *composed_ = machine;
  // As the line editor would show it typed: from the cursor to the row's end.
  TextScreen& screen = composed_->text;
  int column = screen.cursorColumn;
  // The composed word takes the colours of the cell under the cursor.
  const std::uint8_t attribute = screen.At(column, screen.cursorRow).attribute;
  // With the cursor at column 78 of 80, "abc" fills 78 and 79 and drops the "c"; the cursor is
  // then held at 79, inside the row.
  for (const char ch : composition_) {
    if (column >= screen.Columns()) break;
    screen.At(column, screen.cursorRow) = {static_cast<std::uint8_t>(ch), attribute};
    ++column;
  }
  screen.cursorColumn = std::min(column, screen.Columns() - 1);
  return *composed_;
}

void WebHost::Show(const picture::PicturePresenter::Drawn& drawn, picture::Rect area) {
  if (drawn.whole) {
    page_.Present(pixels_.data(), width_, height_, 0, height_);
  } else if (drawn.end > drawn.first) {
    // The presenter counts rows from the top of the area, the page from the top of the canvas.
    // When no row was drawn, the page is not called.
    page_.Present(pixels_.data(), width_, height_, area.y + drawn.first, area.y + drawn.end);
  }
}

void WebHost::Queue(const KeyPress& key) {
  keys_.push_back(key);
  panned_ = false;  // the window follows the program again
}

bool WebHost::KeyWentDown(const KeyDown& down) {
  const KeyAction action = MapKeyDown(down);
  if (action.kind == KeyAction::Kind::Break) breakPending_ = true;
  for (const KeyPress& press : action.presses) Queue(press);
  // A press that yields no key at all is reported to the page if its character is one the program
  // cannot take.
  if (action.kind == KeyAction::Kind::Press && action.presses.empty()) {
    if (const std::string untypable = Untypable(down.key); !untypable.empty()) page_.CannotType(untypable);
  }
  return action.Taken();
}

void WebHost::Text(std::string_view utf8) {
  for (const std::uint8_t code : TypedCodes(utf8)) Queue(KeyPress::Plain(code));
  if (const std::string untypable = Untypable(utf8); !untypable.empty()) page_.CannotType(untypable);
}

void WebHost::Compose(std::string_view utf8) {
  std::string cp437;
  for (const std::uint8_t code : TypedCodes(utf8)) cp437.push_back(static_cast<char>(code));
  // An event that repeats the same word must not raise the version, which would make Shown copy
  // the machine again.
  if (cp437 == composition_) return;
  composition_ = cp437;
  ++compositionVersion_;
}

void WebHost::Break() { breakPending_ = true; }

void WebHost::Pan(int dx, int dy) {
  if (!view_ || viewArea_.width <= 0 || viewArea_.height <= 0) return;
  // The picture follows the finger: a drag to the left shows what lies to
  // the right. What is less than a cell waits for the rest of the drag.
  panX_ -= dx * view_->columns;
  panY_ -= dy * view_->rows;
  const int columns = panX_ / viewArea_.width;
  const int rows = panY_ / viewArea_.height;
  panX_ -= columns * viewArea_.width;
  panY_ -= rows * viewArea_.height;
  if (columns == 0 && rows == 0) return;
  const bool graphics = viewMode_ == VideoMode::Graphics;
  const int screenColumns = graphics ? kWholeGraphics.columns : kTextColumns;
  const int screenRows = graphics ? kWholeGraphics.rows : (viewMode_ == VideoMode::Text80x50 ? 50 : 25);
  const picture::TextWindow moved = picture::MovedWindow(*view_, columns, rows, screenColumns, screenRows);
  // At the screen's edge the window may not move; then it is not marked as panned and goes on
  // following the program.
  if (moved == *view_) return;
  view_ = moved;
  panned_ = true;
}

bool WebHost::Tap(int x, int y) {
  if (!machine_ || finished_ || !machine_->InGraphics()) return false;
  const picture::Rect area = viewArea_;
  if (area.width <= 0 || area.height <= 0 || x < area.x || y < area.y || x >= area.x + area.width ||
      y >= area.y + area.height) {
    return false;
  }
  // The tap's place on the 640x480 screen.
  const picture::TextWindow& shown = view_ && viewMode_ == VideoMode::Graphics ? *view_ : kWholeGraphics;
  // With the whole screen on an area 1280 wide starting at 0, x = 320 gives 320 * 80 * 8 / 1280 =
  // 160. Multiplying before dividing keeps the precision.
  const int px = shown.column * kCell + (x - area.x) * shown.columns * kCell / area.width;
  const int py = shown.row * kCell + (y - area.y) * shown.rows * kCell / area.height;
  // The nearest menu item's line, within a cell's height above or below it.
  const TextRun* nearest = nullptr;
  int distance = 0;
  for (const TextRun& run : machine_->pixels.runs) {
    const std::size_t at = MenuItemAt(run);
    if (at == std::string::npos) continue;
    // The item reaches from its "[" to its last character that is not a space, with one cell to
    // spare on either side for a finger.
    const int left = run.left + static_cast<int>(at) * kCell;
    const int right = run.left + static_cast<int>(run.text.find_last_not_of(' ') + 1) * kCell;
    if (px < left - kCell || px >= right + kCell) continue;
    // Measured from the middle of the line: a run with top 100 takes taps from 96 to 112. At equal
    // distance the earlier run is kept.
    const int d = std::abs(py - (run.top + kCell / 2));
    if (d <= kCell && (!nearest || d < distance)) {
      nearest = &run;
      distance = d;
    }
  }
  if (!nearest) return false;
  const auto letter = static_cast<std::uint8_t>(nearest->text[MenuItemAt(*nearest) + 1]);
  // Queued as the unshifted key would be: "[A]" presses "a".
  Queue(KeyPress::Plain(letter >= 'A' && letter <= 'Z' ? static_cast<std::uint8_t>(letter - 'A' + 'a') : letter));
  return true;
}

void WebHost::SetView(int columns) {
  // Zero or less means the whole picture; more than the screen's columns is cut to them.
  const int wanted = columns > 0 ? std::min(columns, kTextColumns) : 0;
  if (wanted == viewColumns_) return;
  viewColumns_ = wanted;
  panned_ = false;
  resized_ = true;  // view_ stays: it says what the canvas shows until the next picture
}

std::optional<picture::TextWindow> WebHost::View() const { return view_; }

void WebHost::Resize(int width, int height) {
  const picture::Size size = CanvasSize(width, height);
  width_ = size.width;
  height_ = size.height;
  // Nothing is drawn here; the next Present or WaitForRestart draws at the new size.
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
    // While the cursor stays on the row, the start and end first measured are kept, as the letters
    // typed since would make the blank stretch look shorter.
    if (!answer_ || answer_->row != screen.cursorRow) {
      // A new line: it is typed from the cursor into the blank cells there
      // (a closing bracket or the row's end bounds it).
      Answer answer{screen.cursorRow, screen.cursorColumn, screen.cursorColumn};
      while (answer.end < screen.Columns() && blank(answer.end)) ++answer.end;
      answer_ = answer;
    }
    // Blanks after the answer are left out, those inside it stay: with the field at columns 7 to
    // 17 and "TOM" typed, the end falls from 17 to 10.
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

void WebHost::TellTextScreen(bool shown) {
  // An empty optional equals neither value, so the first call reaches the page.
  if (textScreenTold_ == shown) return;
  textScreenTold_ = shown;
  page_.TextScreenShown(shown);
}

void WebHost::TellScreen(const Machine& machine) {
  std::string lines;
  int cursorLine = -1;
  int count = 0;
  const auto add = [&](std::string_view cp437) {
    std::string_view line = cp437;
    const auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    // Counts lines instead of testing for empty text, so an empty first line still gets its line
    // break and cursorLine stays right.
    if (count++ > 0) lines += '\n';
    lines += SpokenLine(Cp437ToUtf8(line));
  };
  if (machine.InGraphics()) {
    // The lines of words, top to bottom; a drawing made of characters (the
    // logo) is no text to read.
    std::vector<const TextRun*> runs;
    for (const TextRun& run : machine.pixels.runs) {
      int letters = 0;
      int marks = 0;
      for (const char ch : run.text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == 0) continue;
        ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? letters : marks)++;
      }
      // "[A] :  Apply" has six letters against three marks and is read; a run with as many marks
      // as letters is not.
      if (letters > marks) runs.push_back(&run);
    }
    // The runs are in the machine's own order, which need not be the reading order.
    std::sort(runs.begin(), runs.end(), [](const TextRun* a, const TextRun* b) {
      return a->top != b->top ? a->top < b->top : a->left < b->left;
    });
    for (const TextRun* run : runs) add(run->text);
  } else {
    // Every row that shows something, and the cursor's row even when empty.
    const TextScreen& screen = machine.text;
    for (int row = 0; row < screen.Rows(); ++row) {
      std::string line;
      bool empty = true;
      for (int column = 0; column < screen.Columns(); ++column) {
        const std::uint8_t ch = screen.At(column, row).ch;
        line.push_back(static_cast<char>(ch));
        empty = empty && (ch == ' ' || ch == 0);
      }
      if (empty && row != screen.cursorRow) continue;
      // The line's number among those told, not its row: with text on rows 0 and 3 and the cursor
      // on row 3, it is 1.
      if (row == screen.cursorRow) cursorLine = count;
      add(line);
    }
  }
  // The cursor's line is compared too, since it can move while the text stays the same.
  if (lines == screenTold_ && cursorLine == cursorLineTold_) return;
  screenTold_ = lines;
  cursorLineTold_ = cursorLine;
  page_.ShowScreen(lines, cursorLine);
}

void WebHost::ConfirmKey(const Machine& machine, const KeyPress& key) {
  // The code the program reads: an extended key's second one (F7's is 'A').
  const std::uint8_t code = key.scanCode ? *key.scanCode : key.code;
  // Speaks the whole line of the first item whose letter matches, so "a" and "A" both confirm "[A]
  // :  Apply".
  for (const TextRun& run : machine.pixels.runs) {
    const std::size_t at = MenuItemAt(run);
    if (at != std::string::npos && run.text[at + 1] == Upper(code)) {
      page_.Announce(Announcement::Shown, SpokenLine(Cp437ToUtf8(run.text)));
      return;
    }
  }
  // With no item found, the character itself is spoken; extended keys and control codes have none
  // to speak.
  if (!key.scanCode && code >= 0x20) page_.Announce(Announcement::Shown, Cp437ToUtf8(std::string(1, static_cast<char>(code))));
}

std::string WebHost::ScreenText(bool composed) const {
  if (!machine_) return {};
  // The copy is used just while the canvas shows it; otherwise it may hold an older picture.
  const Machine& machine = composed && showingComposed_ && composed_ ? *composed_ : *machine_;
  std::string text;
  if (machine.InGraphics()) {
    for (const TextRun& run : machine.pixels.runs) text += Cp437ToUtf8(run.text) + "\n";
    return text;
  }
  const TextScreen& screen = machine.text;
  for (int row = 0; row < screen.Rows(); ++row) {
    std::string line;
    for (int column = 0; column < screen.Columns(); ++column) line.push_back(static_cast<char>(screen.At(column, row).ch));
    text += Cp437ToUtf8(line) + "\n";
  }
  return text;
}

std::uint64_t WebHost::ProgramMs() const { return static_cast<std::uint64_t>(clock_.ProgramMs(page_.NowMs())); }

}  // namespace tyx::web
