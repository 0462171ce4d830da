#include "hosts/window/window_video.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/window/desktop_scale.h"
#include "hosts/window/wayland_seat.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace tyx::window {

namespace {

constexpr const char* kAppName = "TyX Apply";

bool videoStarted = false;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The desktop's own window systems, never SDL's fallbacks (a console
// framebuffer, an offscreen or dummy driver, which also cannot wait for
// events without polling). SDL_VIDEODRIVER in the environment still decides.
std::string DesktopVideoDrivers() {
  std::string drivers;
  if (EnvironmentSet("DISPLAY")) drivers = "x11";
  if (EnvironmentSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream stream(list);
  for (std::string item; std::getline(stream, item, ',');) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// A name from the environment in quotes, its unprintable bytes escaped.
std::string Quoted(const char* text) {
  std::string quoted = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(byte);
    }
  }
  return quoted + "\"";
}

// SDL's Wayland driver crashes while starting on a compositor without an
// input seat, so the drivers SDL will try lose wayland unless a seat is
// there. False, with `error` set, when no driver is left.
bool LeaveOutWaylandWithoutSeat(std::string& drivers, std::string& error) {
  std::vector<std::string> tried = SplitList(drivers);
  const auto wayland = std::find(tried.begin(), tried.end(), "wayland");
  if (wayland == tried.end()) return true;
  const WaylandSeat seat = FindWaylandSeat();
  if (seat == WaylandSeat::Offered) return true;
  tried.erase(wayland);
  if (tried.empty()) {
    const std::string where = Quoted(std::getenv("WAYLAND_DISPLAY"));
    error = seat == WaylandSeat::Missing
                ? "the Wayland compositor at " + where + " offers no input seat, so a window there could take no keys"
                : "no Wayland compositor answers at " + where;
    return false;
  }
  drivers.clear();
  for (const std::string& driver : tried) drivers += (drivers.empty() ? "" : ",") + driver;
  return true;
}

}  // namespace

bool DisplayVariableSet() { return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY"); }

bool TraceWanted() {
  const char* value = std::getenv("TYX_WINDOW_TRACE");
  return value && *value && std::strcmp(value, "0") != 0;
}

bool StartVideo(std::string& error) {
  if (videoStarted) return true;
  // The picture is scaled on the CPU and only copied to the window, so the
  // plain framebuffer is the cheapest way there: no GL context at start-up.
  // The environment may still ask for SDL_FRAMEBUFFER_ACCELERATION=1.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The program may wait at its menu for hours; let the desktop sleep.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, kAppName);
  // The window host takes the end signals itself (window_end_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const std::string desktop = DesktopVideoDrivers();
  std::string drivers = EnvironmentSet("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : desktop;
  if (!LeaveOutWaylandWithoutSeat(drivers, error)) return false;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!EnvironmentSet("SDL_VIDEODRIVER") && (!driver || desktop.find(driver) == std::string::npos)) {
    error = std::string("no window system among ") + desktop;
    SDL_Quit();
    return false;
  }
  videoStarted = true;
  return true;
}

void StopVideo() {
  SDL_Quit();
  videoStarted = false;
}

double DesktopScale() {
  // SDL's Wayland windows are sized in the compositor's units and drawn at
  // its output scale; on X11 a window's size is in pixels.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0 ? X11DesktopScale() : 1.0;
}

SDL_Window* OpenProgramWindow(const char* title, bool fullscreen, picture::Size& size, double& scale) {
  std::string error;
  if (!StartVideo(error)) throw HostUnavailable("cannot reach the graphical display: " + error);
  SDL_Rect usable{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  scale = DesktopScale();
  size = picture::DefaultWindowSize({usable.w, usable.h}, scale);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window =
      SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
  if (!window) {
    error = SDL_GetError();
    StopVideo();
    throw HostUnavailable("cannot open a window: " + error);
  }
  SDL_SetWindowMinimumSize(window, kGraphicsWidth, kGraphicsHeight);
  return window;
}

}  // namespace tyx::window
