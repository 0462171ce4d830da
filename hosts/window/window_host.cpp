#include "hosts/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_shared/picture/blink.h"
#include "host_shared/picture/blink_schedule.h"
#include "hosts/window/saved_report_title.h"
#include "hosts/window/sdl_keys.h"
#include "hosts/window/window_beeper.h"
#include "hosts/window/window_canvas.h"
#include "hosts/window/window_end_signals.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_module.h"
#include "hosts/window/window_presenter.h"
#include "hosts/window/window_video.h"
#include "hosts/window/window_x11_ends.h"
#include "machine/frame.h"
#include "machine/pc_keys.h"
#include "machine/placed_files.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "TyX Apply";

class WindowHost : public Host {
 public:
  explicit WindowHost(const WindowSettings& settings);
  ~WindowHost() override { Shutdown(); }

  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override;
  Waited WaitForKey(Machine& machine) override;
  void Bell() override;
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

  // The report `name` was saved in the working folder: the title says so.
  void ReportSaved(const std::string& name);

 private:
  std::uint64_t ElapsedMs(Clock::time_point at) const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(at - epoch_).count());
  }
  Clock::time_point AtMs(std::uint64_t ms) const { return epoch_ + std::chrono::milliseconds(ms); }

  // Blocks until an event comes or `wake` passes (forever without one),
  // then handles every event that is there.
  void WaitEvents(Machine& machine, std::optional<Clock::time_point> wake);
  void Handle(const SDL_Event& event, Machine& machine);
  void Act(const window::KeyAction& action, Machine& machine);
  void Press(KeyPress key, Machine& machine);
  void ActOnUndecided(Machine& machine);
  // Types the primary selection's text (with `selection`) or the clipboard's.
  void Paste(bool selection, Machine& machine);
  // When the picture next changes by itself: the cursor or blinking text.
  std::optional<Clock::time_point> NextWake(const Machine& machine, bool cursor);
  void Present(const Machine& machine, bool cursor);
  // The signals noted meanwhile: an end, or a Ctrl-Break.
  void TakeSignals(Machine& machine);
  // The program's end when the window has closed or cannot be drawn in.
  std::optional<Waited> Ended() const;
  void ToggleFullscreen();
  void Shutdown();

  SDL_Window* window_ = nullptr;
  std::unique_ptr<window::WindowPresenter> presenter_;
  // Closed, destroyed from outside, or ended by a signal: the user is gone.
  bool closed_ = false;
  // Why the window cannot show the program any more.
  std::optional<std::string> cannotShow_;
  bool finished_ = false;
  std::optional<window::EndSignals> endSignals_;
  // The text of the last key stroke; a stroke with Alt waits for its text.
  struct Stroke {
    window::KeyDown down;
    window::KeyAction action;
  };
  window::StrokeText strokeText_ = window::StrokeText::Typed;
  std::optional<Stroke> undecided_;
  picture::BlinkSchedule blink_;
  Clock::time_point epoch_ = Clock::now();
  bool trace_ = window::TraceWanted();
  bool firstFrameTraced_ = false;

  WindowSettings settings_;
  window::Beeper beeper_;
};

WindowHost::WindowHost(const WindowSettings& settings) : settings_(settings) {
  picture::Size size;
  double scale = 1;
  window_ = window::OpenProgramWindow(kTitle, settings.fullscreen, size, scale);
  try {
    presenter_ = std::make_unique<window::WindowPresenter>(window::OpenWindowCanvas(window_), settings);
  } catch (const HostUnavailable&) {
    // A window that cannot be drawn in is no window: it goes at once.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    throw;
  }
  window::WatchX11Window(window_);
  endSignals_.emplace();
  SDL_StartTextInput();
  if (trace_) {
    std::fprintf(stderr, "tyx-apply: window: %dx%d on %s at scale %g, drawn through %s\n", size.width, size.height,
                 SDL_GetCurrentVideoDriver(), scale, presenter_->Describe().c_str());
  }
}

void WindowHost::Shutdown() {
  endSignals_.reset();
  beeper_.Close();
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  // No SDL_Quit once a window has existed: SDL wakes its own event wait by
  // sending the window an event over a second X connection, and closing that
  // connection right after the window is gone can report the late event as
  // an X error, whose default handler ends the process with exit code 1. The
  // process ends right after this; ending it closes the connections quietly.
}

std::optional<Waited> WindowHost::Ended() const {
  if (cannotShow_) return Waited{ElapsedMs(Clock::now()), HostEnd::CannotShow, *cannotShow_};
  if (closed_) return Waited{ElapsedMs(Clock::now()), HostEnd::Gone, {}};
  return std::nullopt;
}

Waited WindowHost::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
  const Clock::time_point end = AtMs(deadlineMs);
  for (;;) {
    // The console takes no Ctrl-Break during a pause, so a closed window
    // ends the program here and now.
    if (const auto ended = Ended()) return *ended;
    Present(machine, false);
    if (const auto ended = Ended()) return *ended;
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    std::optional<Clock::time_point> wake = NextWake(machine, false);
    WaitEvents(machine, wake ? std::min(*wake, end) : end);
  }
  WaitEvents(machine, Clock::now());  // what came meanwhile, without waiting
  if (const auto ended = Ended()) return *ended;
  return Waited{deadlineMs, HostEnd::NotEnded, {}};
}

Waited WindowHost::WaitForKey(Machine& machine) {
  Keyboard& keyboard = machine.keyboard;
  while (!keyboard.HasCode() && !keyboard.BreakPending()) {
    if (const auto ended = Ended()) return *ended;
    Present(machine, true);
    if (const auto ended = Ended()) return *ended;
    WaitEvents(machine, NextWake(machine, true));
  }
  return Waited{ElapsedMs(Clock::now()), HostEnd::NotEnded, {}};
}

void WindowHost::TakeSignals(Machine& machine) {
  if (!endSignals_) return;
  const NotedSignals noted = endSignals_->Take();
  if (noted.hangUp) closed_ = true;
  if (noted.interrupt) {
    if (trace_) std::fprintf(stderr, "tyx-apply: window: Ctrl-Break\n");
    machine.keyboard.PressBreak();
  }
}

void WindowHost::WaitEvents(Machine& machine, std::optional<Clock::time_point> wake) {
  SDL_Event event;
  int got = 0;
  if (!wake) {
    got = SDL_WaitEvent(&event);
    if (!got) closed_ = true;  // the event system is gone
  } else {
    const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(*wake - Clock::now()).count();
    const int ms = picture::WaitMilliseconds(remaining);
    got = ms > 0 ? SDL_WaitEventTimeout(&event, ms) : SDL_PollEvent(&event);
  }
  if (got) {
    Handle(event, machine);
    while (SDL_PollEvent(&event)) Handle(event, machine);
    // A stroke's text comes with it, in the same batch of events.
    ActOnUndecided(machine);
  }
  TakeSignals(machine);
  if (window::X11WindowLost()) closed_ = true;
  beeper_.CloseWhenDone();
}

void WindowHost::Handle(const SDL_Event& event, Machine& machine) {
  // A stroke with Alt whose text has not followed it has none. (The raw
  // event of a key comes before the stroke, never between it and its text.)
  if (event.type != SDL_TEXTINPUT && event.type != SDL_SYSWMEVENT) ActOnUndecided(machine);
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_USEREVENT:  // a signal was noted: taken once the events are
      break;
    case SDL_SYSWMEVENT:
      if (window::IsX11WindowDestroyed(*event.syswm.msg)) closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          presenter_->Resized();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        // The title bar shows whether the window has the focus. Where the
        // program's side draws it (libdecor, under a Wayland compositor
        // without server-side decorations), the new one is drawn when the
        // compositor says so but shows only with the window's next frame,
        // and the old one is gone meanwhile: at a menu that waits for a key,
        // the window would stay without a title bar.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          presenter_->Exposed();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const window::KeyDown down = window::KeyDownOf(event.key);
      const window::KeyAction action = window::MapKeyDown(down);
      strokeText_ = action.text;
      if (action.text == window::StrokeText::Decides) {
        // Its text, if any, comes as the next event.
        undecided_ = Stroke{down, action};
      } else {
        Act(action, machine);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      // The middle button pastes the selection, as in a terminal.
      if (event.button.button == SDL_BUTTON_MIDDLE) Paste(true, machine);
      break;
    case SDL_TEXTINPUT:
      if (undecided_) {
        const Stroke stroke = *undecided_;
        undecided_.reset();
        if (!window::IsAltGrText(stroke.down, event.text.text)) {
          Act(stroke.action, machine);
          break;
        }
      } else if (strokeText_ != window::StrokeText::Typed) {
        break;
      }
      for (const std::uint8_t code : TypedCodes(event.text.text)) Press(KeyPress::Plain(code), machine);
      break;
    default:
      break;
  }
}

void WindowHost::Act(const window::KeyAction& action, Machine& machine) {
  switch (action.kind) {
    case window::KeyAction::Kind::Press:
      Press(action.press, machine);
      break;
    case window::KeyAction::Kind::Break:
      if (trace_) std::fprintf(stderr, "tyx-apply: window: Ctrl-Break\n");
      machine.keyboard.PressBreak();
      break;
    case window::KeyAction::Kind::ToggleFullscreen:
      ToggleFullscreen();
      break;
    case window::KeyAction::Kind::PasteClipboard:
      Paste(false, machine);
      break;
    case window::KeyAction::Kind::PasteSelection:
      Paste(true, machine);
      break;
    case window::KeyAction::Kind::None:
      break;
  }
}

void WindowHost::Press(KeyPress key, Machine& machine) {
  if (trace_) {
    if (key.scanCode) {
      std::fprintf(stderr, "tyx-apply: window: key 0 %d\n", *key.scanCode);
    } else {
      std::fprintf(stderr, "tyx-apply: window: key %d\n", key.code);
    }
  }
  machine.keyboard.Press(key);
}

void WindowHost::Paste(bool selection, Machine& machine) {
  // The selection where there is one, else the clipboard (a desktop with
  // no primary selection, or nothing selected).
  char* text = selection ? SDL_GetPrimarySelectionText() : nullptr;
  if (!text || !*text) {
    SDL_free(text);
    text = SDL_GetClipboardText();
  }
  const std::vector<std::uint8_t> codes = window::PastedCodes(text ? text : "");
  SDL_free(text);
  if (trace_) std::fprintf(stderr, "tyx-apply: window: paste of %zu keys\n", codes.size());
  for (const std::uint8_t code : codes) Press(KeyPress::Plain(code), machine);
}

void WindowHost::ActOnUndecided(Machine& machine) {
  if (!undecided_) return;
  const window::KeyAction action = undecided_->action;
  undecided_.reset();
  Act(action, machine);
}

std::optional<Clock::time_point> WindowHost::NextWake(const Machine& machine, bool cursor) {
  std::optional<Clock::time_point> wake = beeper_.CloseDue();
  if (const std::optional<std::uint64_t> blink = blink_.NextChange(machine, cursor, ElapsedMs(Clock::now()))) {
    wake = wake ? std::min(*wake, AtMs(*blink)) : AtMs(*blink);
  }
  return wake;
}

void WindowHost::Present(const Machine& machine, bool cursor) {
  if (!presenter_) return;
  const FrameOptions options = blink_.OptionsAt(machine, cursor, ElapsedMs(Clock::now()));
  const picture::Size before = presenter_->Drawable();
  bool drew = false;
  try {
    drew = presenter_->Present(machine, options);
  } catch (const window::CanvasError& failure) {
    // Never an empty window that goes on as if it showed the program.
    cannotShow_ = std::string("tyx-apply: cannot draw in the window: ") + failure.what();
    return;
  }
  if (!trace_) return;
  const picture::Size drawable = presenter_->Drawable();
  if (drawable != before) std::fprintf(stderr, "tyx-apply: window: drawable %dx%d\n", drawable.width, drawable.height);
  if (drew && !firstFrameTraced_) {
    firstFrameTraced_ = true;
    std::fprintf(stderr, "tyx-apply: window: first frame presented after %llu ms\n",
                 static_cast<unsigned long long>(ElapsedMs(Clock::now())));
  }
}

void WindowHost::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  presenter_->Resized();
}

void WindowHost::Bell() {
  if (settings_.bell == WindowBell::Speaker) beeper_.Ring();
}

void WindowHost::Finish(Machine& /*machine*/, int exitCode, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  window::X11ProgramEnded(exitCode);
  // The window closes with the program; the line that ended it stays on stderr.
  if (!lastLine.empty()) std::fprintf(stderr, "%s\n", lastLine.c_str());
  Shutdown();
}

void WindowHost::ReportSaved(const std::string& name) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  const std::string title = window::SavedReportTitle(kTitle, name, error ? std::string(".") : folder.string());
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
  if (trace_) std::fprintf(stderr, "tyx-apply: window: title %s\n", title.c_str());
}

}  // namespace

bool window::DisplayReachable() {
  if (!window::DisplayVariableSet()) return false;
  std::string error;
  return window::StartVideo(error);
}

std::unique_ptr<Host> window::OpenWindowHost(const WindowSettings& settings) {
  if (!window::DisplayVariableSet()) {
    throw HostUnavailable(
        "there is no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "try --display=terminal or --display=headless");
  }
  return std::make_unique<WindowHost>(settings);
}

std::unique_ptr<FileSystem> window::WindowFiles(Host& window, std::unique_ptr<FileSystem> files) {
  auto& host = dynamic_cast<WindowHost&>(window);
  return std::make_unique<PlacedFiles>(std::move(files), [&host](const std::string& name) { host.ReportSaved(name); });
}

}  // namespace tyx
