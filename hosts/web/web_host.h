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
#include <optional>
#include <string>
#include <vector>

#include "host_shared/picture/blink_schedule.h"
#include "host_shared/picture/picture_presenter.h"
#include "host_shared/picture/text_view.h"
#include "hosts/web/canvas_surface.h"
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
  void Break();                       // the key bar's Break
  void Resize(int width, int height);  // the canvas in device pixels
  // Shows a window of this many columns (at most 80) onto the text screen,
  // as many rows as fit, following the cursor: for a screen too small for
  // the whole picture to be legible (a phone). 0: the whole picture.
  void SetView(int columns);
  void SetHidden(bool hidden);
  // How the picture looks (the page's look choice): sharp, or a monitor's
  // where the canvas has room for it, as the window's --look=monitor.
  void SetLook(picture::Look look);
  void Restart();

  // What the text screen shows, row by row, in UTF-8 (empty in graphics):
  // for the page's tests. Valid while a session runs.
  std::string ScreenText() const;
  // The program's clock, in milliseconds, while a session runs.
  std::uint64_t ProgramMs() const;
  // The window onto the text screen that the canvas shows, if it shows one.
  std::optional<picture::TextWindow> View() const;

 private:
  // Moves the keys that came into the machine's keyboard.
  void Deliver(Machine& machine);
  // Shows the machine's picture, the cursor when asked (and in its on phase).
  void Present(const Machine& machine, bool cursor);
  // Puts what the presenter drew on the page's canvas.
  void Show(const picture::PicturePresenter::Drawn& drawn, picture::Rect area);
  // Where on the canvas a window onto the text screen is shown.
  picture::Rect ViewArea(const picture::TextWindow& view, int glyphHeight) const;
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
  std::optional<picture::TextWindow> view_;  // what the canvas shows of the text screen
  int viewGlyphHeight_ = 16;
  picture::BlinkSchedule blink_;
  picture::PicturePresenter presenter_;
  CanvasPixels pixels_;  // the canvas's pixels
};

}  // namespace tyx::web
