#include "hosts/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hosts/window/sdl_keys.h"
#include "hosts/window/window_beeper.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_video.h"
#include "platform/frame.h"
#include "platform/pc_keys.h"
#include "platform/picture/blink.h"
#include "platform/picture/picture_scaler.h"
#include "platform/program_exit.h"

namespace tyx {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "TyX Apply";

// What is on the screen, so a picture is drawn only when it changes.
struct ShownPicture {
  std::uint64_t version = 0;
  VideoMode mode = VideoMode::Text80x25;
  bool blinkVisible = true;
  bool showCursor = false;
  bool operator==(const ShownPicture&) const = default;
};

class WindowHost : public Host {
 public:
  WindowHost();
  ~WindowHost() override { Shutdown(); }

  void PauseUntil(Machine& machine, std::uint64_t deadlineMs) override;
  void WaitForKey(Machine& machine) override;
  void Bell() override;
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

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
  // When the picture next changes by itself: the cursor or blinking text.
  std::optional<Clock::time_point> NextWake(const Machine& machine, bool cursor);
  bool HasBlinkingCells(const Machine& machine);
  void Present(const Machine& machine, bool cursor);
  // Draws the picture into the window's surface (all of it, or only what
  // changed since the last one) and returns the area it changed.
  SDL_Rect Draw(const Machine& machine, const FrameOptions& options, bool whole);
  void ToggleFullscreen();
  void Shutdown();

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's, valid until it is resized
  bool surfaceStale_ = true;
  bool exposed_ = false;
  bool closed_ = false;
  // The text of the last key stroke; a stroke with Alt waits for its text.
  struct Stroke {
    window::KeyDown down;
    window::KeyAction action;
  };
  window::StrokeText strokeText_ = window::StrokeText::Typed;
  std::optional<Stroke> undecided_;
  std::optional<ShownPicture> shown_;
  IndexedFrame frame_;
  IndexedFrame drawn_;  // the picture on the surface
  picture::PictureScaler scaler_;
  std::vector<std::uint32_t> staging_;  // for window formats other than XRGB8888
  std::uint64_t blinkCheckedVersion_ = ~std::uint64_t{0};
  bool blinkingCells_ = false;
  Clock::time_point epoch_ = Clock::now();
  bool trace_ = window::TraceWanted();
  bool firstFrameTraced_ = false;

  window::Beeper beeper_;
};

WindowHost::WindowHost() {
  std::string error;
  if (!window::StartVideo(error)) throw HostUnavailable("cannot reach the graphical display: " + error);
  SDL_Rect usable{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const picture::Size size = picture::DefaultWindowSize({usable.w, usable.h});
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = SDL_GetError();
    window::StopVideo();
    throw HostUnavailable("cannot open a window: " + error);
  }
  SDL_SetWindowMinimumSize(window_, kGraphicsWidth, kGraphicsHeight);
  SDL_StartTextInput();
  if (trace_) {
    std::fprintf(stderr, "tyx-apply: window: %dx%d on %s, framebuffer acceleration %s\n", size.width, size.height,
                 SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION));
  }
}

void WindowHost::Shutdown() {
  beeper_.Close();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  surface_ = nullptr;
  // No SDL_Quit once a window has existed: SDL wakes its own event wait by
  // sending the window an event over a second X connection, and closing that
  // connection right after the window is gone can report the late event as
  // an X error, whose default handler ends the process with exit code 1. The
  // process ends right after this; ending it closes the connections quietly.
}

void WindowHost::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
  const Clock::time_point end = AtMs(deadlineMs);
  for (;;) {
    // The console takes no Ctrl-Break during a pause, so a closed window
    // ends the program here and now.
    if (closed_) throw ProgramExit{kExitBreak, "^C"};
    Present(machine, false);
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    std::optional<Clock::time_point> wake = NextWake(machine, false);
    WaitEvents(machine, wake ? std::min(*wake, end) : end);
  }
  WaitEvents(machine, Clock::now());  // what came meanwhile, without waiting
  if (closed_) throw ProgramExit{kExitBreak, "^C"};
}

void WindowHost::WaitForKey(Machine& machine) {
  Keyboard& keyboard = machine.keyboard;
  while (!keyboard.HasCode() && !keyboard.BreakPending()) {
    if (closed_) {
      // As Ctrl-Break: the console writes ^C and ends the program.
      keyboard.DropTypeAhead();
      keyboard.PressBreak();
      break;
    }
    Present(machine, true);
    WaitEvents(machine, NextWake(machine, true));
  }
  machine.clockMs = std::max(machine.clockMs, ElapsedMs(Clock::now()));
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
  if (!got) {
    beeper_.CloseWhenDone();
    return;
  }
  Handle(event, machine);
  while (SDL_PollEvent(&event)) Handle(event, machine);
  // A stroke's text comes with it, in the same batch of events.
  ActOnUndecided(machine);
  beeper_.CloseWhenDone();
}

void WindowHost::Handle(const SDL_Event& event, Machine& machine) {
  // A stroke with Alt whose text has not followed it has none.
  if (event.type != SDL_TEXTINPUT) ActOnUndecided(machine);
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          surfaceStale_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          exposed_ = true;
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

void WindowHost::ActOnUndecided(Machine& machine) {
  if (!undecided_) return;
  const window::KeyAction action = undecided_->action;
  undecided_.reset();
  Act(action, machine);
}

bool WindowHost::HasBlinkingCells(const Machine& machine) {
  if (machine.InGraphics()) return false;
  if (blinkCheckedVersion_ != machine.pictureVersion) {
    const auto& cells = machine.text.Cells();
    blinkingCells_ = std::any_of(cells.begin(), cells.end(), [](const TextCell& cell) { return cell.attribute & 0x80; });
    blinkCheckedVersion_ = machine.pictureVersion;
  }
  return blinkingCells_;
}

std::optional<Clock::time_point> WindowHost::NextWake(const Machine& machine, bool cursor) {
  std::optional<Clock::time_point> wake = beeper_.CloseDue();
  if (machine.InGraphics()) return wake;
  const std::uint64_t now = ElapsedMs(Clock::now());
  const auto earliest = [&](std::uint64_t ms) { wake = wake ? std::min(*wake, AtMs(ms)) : AtMs(ms); };
  if (cursor) earliest(picture::NextToggle(now, picture::kCursorFrames));
  if (HasBlinkingCells(machine)) earliest(picture::NextToggle(now, picture::kCharacterBlinkFrames));
  return wake;
}

void WindowHost::Present(const Machine& machine, bool cursor) {
  if (!window_) return;
  const picture::BlinkPhase phase = picture::BlinkAt(ElapsedMs(Clock::now()));
  const bool text = !machine.InGraphics();
  FrameOptions options;
  options.blinkVisible = !HasBlinkingCells(machine) || phase.charactersVisible;
  options.showCursor = text && cursor && phase.cursorOn;
  const ShownPicture wanted{machine.pictureVersion, machine.mode, options.blinkVisible, options.showCursor};

  if (surfaceStale_) {
    surface_ = SDL_GetWindowSurface(window_);
    surfaceStale_ = false;
    shown_.reset();
  }
  if (!surface_) return;
  if (shown_ && *shown_ == wanted) {
    if (exposed_) SDL_UpdateWindowSurface(window_);
    exposed_ = false;
    return;
  }
  const bool whole = !shown_;
  const SDL_Rect changed = Draw(machine, options, whole);
  if (whole || exposed_) {
    SDL_UpdateWindowSurface(window_);
  } else if (changed.w > 0 && changed.h > 0) {
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
  shown_ = wanted;
  exposed_ = false;
  if (trace_ && !firstFrameTraced_) {
    firstFrameTraced_ = true;
    std::fprintf(stderr, "tyx-apply: window: first frame presented after %llu ms\n",
                 static_cast<unsigned long long>(ElapsedMs(Clock::now())));
  }
}

SDL_Rect WindowHost::Draw(const Machine& machine, const FrameOptions& options, bool whole) {
  RenderFrame(machine, options, frame_);
  SDL_Surface* surface = surface_;
  const picture::Rect area = picture::FitPicture({surface->w, surface->h});
  if (area.width <= 0 || area.height <= 0) return {};

  // Only the rows that changed since the last picture are scaled again: a
  // blinking cursor or a type-out step touches a few rows.
  int firstRow = 0;
  int lastRow = frame_.height - 1;
  if (!whole && drawn_.width == frame_.width && drawn_.height == frame_.height) {
    const std::size_t width = static_cast<std::size_t>(frame_.width);
    const auto rowDiffers = [&](int row) {
      const std::size_t start = static_cast<std::size_t>(row) * width;
      return std::memcmp(frame_.pixels.data() + start, drawn_.pixels.data() + start, width) != 0;
    };
    while (firstRow <= lastRow && !rowDiffers(firstRow)) ++firstRow;
    while (lastRow >= firstRow && !rowDiffers(lastRow)) --lastRow;
    if (firstRow > lastRow) return {};
  } else if (!whole) {
    whole = true;
  }

  if (whole) {
    // Black bars beside or above and below the 4:3 picture.
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bars[4] = {
        {0, 0, surface->w, area.y},
        {0, area.y + area.height, surface->w, surface->h - area.y - area.height},
        {0, area.y, area.x, area.height},
        {area.x + area.width, area.y, surface->w - area.x - area.width, area.height},
    };
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
    }
  }

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return {};
  auto* topLeft = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
                  static_cast<std::ptrdiff_t>(area.x) * surface->format->BytesPerPixel;
  const picture::Size size{area.width, area.height};
  picture::PictureScaler::Rows rows;
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
    rows = scaler_.ScaleRows(frame_, size, reinterpret_cast<std::uint32_t*>(topLeft),
                             static_cast<std::size_t>(surface->pitch) / 4, firstRow, lastRow);
  } else {
    staging_.resize(static_cast<std::size_t>(area.width) * area.height);
    rows = scaler_.ScaleRows(frame_, size, staging_.data(), static_cast<std::size_t>(area.width), firstRow, lastRow);
    if (rows.end > rows.first) {
      SDL_ConvertPixels(area.width, rows.end - rows.first, SDL_PIXELFORMAT_RGB888,
                        staging_.data() + static_cast<std::size_t>(rows.first) * area.width, area.width * 4,
                        surface->format->format, topLeft + static_cast<std::ptrdiff_t>(rows.first) * surface->pitch,
                        surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  std::swap(frame_, drawn_);
  return {area.x, area.y + rows.first, area.width, rows.end - rows.first};
}

void WindowHost::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  surfaceStale_ = true;
}

void WindowHost::Bell() { beeper_.Ring(); }

void WindowHost::Finish(Machine& /*machine*/, int /*exitCode*/, const std::string& lastLine) {
  // The window closes with the program; the line that ended it stays on stderr.
  if (!lastLine.empty()) std::fprintf(stderr, "%s\n", lastLine.c_str());
  Shutdown();
}

}  // namespace

bool WindowDisplayAvailable() {
  if (!window::DisplayVariableSet()) return false;
  std::string error;
  return window::StartVideo(error);
}

std::unique_ptr<Host> CreateWindowHost() {
  if (!window::DisplayVariableSet()) {
    throw HostUnavailable(
        "there is no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "try --display=terminal or --display=headless");
  }
  return std::make_unique<WindowHost>();
}

}  // namespace tyx
