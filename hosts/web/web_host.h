#pragma once
// The web host: the program on a web page. It shows the machine on the
// page's canvas, as the window host shows it (the same 4:3 fit, sharp
// scaler, cursor and blink), takes keys from the page and waits without
// using the CPU: every blocking point suspends the program until the page
// has news or a deadline comes. While the page is hidden the program's time
// stands still. The page itself is behind the Page interface, so all of
// this runs natively in tests.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_shared/picture/blink_schedule.h"
#include "host_shared/picture/picture_presenter.h"
#include "host_shared/picture/text_view.h"
#include "hosts/web/canvas_surface.h"
#include "hosts/web/canvas_view.h"
#include "hosts/web/page.h"
#include "hosts/web/page_clock.h"
#include "hosts/web/web_keys.h"
#include "machine/frame.h"
#include "machine/host.h"

namespace tyx::web {

class WebHost : public Host {
 public:
  explicit WebHost(Page& page);

  // A session is about to start: its clock starts at 0, keys typed before
  // it are dropped.
  void BeginSession();

  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override;
  Waited WaitForKey(Machine& machine) override;
  void Bell() override { page_.Bell(); }
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

  // After Finish: keeps the last picture on the canvas until the person asks
  // to start again.
  void WaitForRestart();

  // News from the page, as its events come. Each returns at once.
  bool KeyWentDown(const KeyDown& down);  // true when the page should take the event
  void Text(std::string_view utf8);   // typed text (a phone's keyboard, an input method, a paste)
  // The word an input method is composing (UTF-8; empty when none): shown
  // at the cursor as it will stand, but no key of the program's until the
  // input method commits it (as Text).
  void Compose(std::string_view utf8);
  void Break();                       // the key bar's Break
  void Resize(int width, int height);  // the canvas in device pixels
  // Shows a window of this many columns (at most 80) onto the screen, as
  // many rows as fit: on a text screen following the cursor, on the
  // graphics screen where its text is. For a screen too small for the
  // whole picture to be legible (a phone). 0: the whole picture.
  void SetView(int columns);
  // Moves the window by a drag of dx, dy canvas pixels (the picture moves
  // with the finger); it stays there until the next key.
  void Pan(int dx, int dy);
  // A tap at canvas pixel x, y: on a menu item's line ("[A] ..."), the
  // item's key is pressed. True when it was.
  bool Tap(int x, int y);
  void SetHidden(bool hidden);
  // How the picture looks (the page's look choice): sharp, or a monitor's
  // where the canvas has room for it, as the window's --look=monitor.
  void SetLook(picture::Look look);
  void Restart();

  // What the text screen shows, row by row, in UTF-8 (the text runs in
  // graphics); `composed`: with the word being composed where the canvas
  // shows it. For the page's tests. Valid while a session runs.
  std::string ScreenText(bool composed = false) const;
  // The program's clock, in milliseconds, while a session runs.
  std::uint64_t ProgramMs() const;
  // The window onto the screen that the canvas shows, if it shows one.
  std::optional<picture::TextWindow> View() const;
  // Where the canvas shows the picture or the window, in canvas pixels.
  picture::Rect ViewArea() const { return viewArea_; }

 private:
  // Moves the keys that came into the machine's keyboard.
  void Deliver(Machine& machine);
  // Shows the machine's picture, the cursor when asked (and in its on phase).
  void Present(const Machine& machine, bool cursor);
  // The machine as the canvas shows it: with the word being composed at
  // the cursor, if any.
  const Machine& Shown(const Machine& machine);
  // Puts what the presenter drew on the page's canvas.
  void Show(const picture::PicturePresenter::Drawn& drawn, picture::Rect area);
  // Tells the page what a stable screen says (for screen readers) and
  // whether a text screen is up.
  void TellScreen(const Machine& machine);
  void TellTextScreen(bool shown);
  // Confirms, to screen readers, the key the program took on a graphics
  // screen ("A, Apply").
  void ConfirmKey(const Machine& machine, const KeyPress& key);
  // A key for the program; the window follows the program again.
  void Queue(const KeyPress& key);
  // The page time of the next change the picture makes by itself (cursor,
  // blinking characters), if any.
  std::optional<double> NextBlink(const Machine& machine, bool cursor);
  void WaitUntil(std::optional<double> pageMs);
  // Tells the page the line being typed at the cursor (none in graphics).
  void FollowLine(const Machine& machine);

  Page& page_;
  PageClock clock_;
  std::deque<KeyPress> keys_;
  bool breakPending_ = false;
  bool restartAsked_ = false;
  bool finished_ = false;  // this session's Finish has run
  const Machine* machine_ = nullptr;  // the running session's, for ScreenText
  // Where the line being typed lies: its row, and its columns [column, end).
  struct Answer {
    int row = 0;
    int column = 0;
    int end = 0;
  };
  std::optional<Answer> answer_;
  std::string lineShown_;

  int width_ = 0;  // the canvas, in device pixels
  int height_ = 0;
  bool resized_ = true;  // the canvas's pixels are to be drawn whole
  int viewColumns_ = 0;  // SetView's; 0: the whole screen
  std::optional<picture::TextWindow> view_;  // what the canvas shows of the screen
  VideoMode viewMode_ = VideoMode::Text80x25;  // the mode view_ was placed in
  picture::Rect viewArea_;  // where the canvas shows the picture or view_
  bool panned_ = false;  // the visitor moved the window; it stays until the next key
  int panX_ = 0;  // what a drag moved less than a cell, in canvas pixels x cells
  int panY_ = 0;
  std::string composition_;  // code page 437
  std::uint64_t compositionVersion_ = 0;  // counts every change of it
  std::unique_ptr<Machine> composed_;  // the machine with the composition shown, made when first needed
  std::pair<std::uint64_t, std::uint64_t> composedOf_{~0ull, ~0ull};  // the machine's and the composition's versions
  bool showingComposed_ = false;
  std::string screenTold_;  // the screen's text last told to the page
  int cursorLineTold_ = -2;  // and its cursor's line (-1: none; -2: nothing told yet)
  std::optional<bool> textScreenTold_;  // what TextScreenShown last said
  std::optional<KeyPress> firstDelivered_;  // the first key delivered to an empty keyboard
  picture::BlinkSchedule blink_;
  picture::PicturePresenter presenter_;
  CanvasPixels pixels_;  // the canvas's pixels
};

}  // namespace tyx::web
