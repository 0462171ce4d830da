#include "hosts/window/window_x11_ends.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "machine/program_exit.h"

namespace tyx::window {

namespace {

struct X11Ends {
  bool watching = false;
  Window window = 0;
  XErrorHandler previousErrorHandler = nullptr;
  bool lost = false;
  bool ended = false;
  int exitCode = 0;
};
X11Ends gEnds;

// A request failed. On the destroyed window (BadWindow, or BadDrawable
// when drawing) it means the window is gone; every failure after that is
// part of the same loss. Any other failure keeps its old answer.
int OnRequestFailed(Display* display, XErrorEvent* error) {
  const bool onWindow = error->resourceid == gEnds.window &&
                        (error->error_code == BadWindow || error->error_code == BadDrawable);
  if (onWindow) gEnds.lost = true;
  if (onWindow || gEnds.lost || gEnds.ended) return 0;
  return gEnds.previousErrorHandler ? gEnds.previousErrorHandler(display, error) : 0;
}

// The connection is gone. Xlib ends the process after this handler in any
// case, and no report is ever half-written while the host talks to the
// server, so it ends here as a closed window ends the program.
int OnConnectionLost(Display* /*display*/) {
  std::fflush(stdout);
  if (!gEnds.ended) std::fputs("^C\n", stderr);
  std::fflush(stderr);
  std::exit(gEnds.ended ? gEnds.exitCode : kExitBreak);
}

}  // namespace

void WatchX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  gEnds.window = info.info.x11.window;
  gEnds.lost = false;
  if (!gEnds.watching) {
    gEnds.previousErrorHandler = XSetErrorHandler(OnRequestFailed);
    XSetIOErrorHandler(OnConnectionLost);
    gEnds.watching = true;
  }
  // DestroyNotify comes as a raw event; SDL does not report it.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool IsX11WindowDestroyed(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11 || !gEnds.watching) return false;
  const XEvent& event = message.msg.x11.event;
  return event.type == DestroyNotify && event.xdestroywindow.window == gEnds.window;
}

bool X11WindowLost() { return gEnds.lost; }

void X11ProgramEnded(int exitCode) {
  gEnds.exitCode = exitCode;
  gEnds.ended = true;
}

}  // namespace tyx::window
