#include "hosts/window/window_video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
  const std::string drivers = DesktopVideoDrivers();
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!EnvironmentSet("SDL_VIDEODRIVER") && (!driver || drivers.find(driver) == std::string::npos)) {
    error = std::string("no window system among ") + drivers;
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

}  // namespace tyx::window
