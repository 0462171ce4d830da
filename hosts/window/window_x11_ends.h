#pragma once
// The ends of a window on X that Xlib would answer by ending the process
// with its own message and exit code 1, which is the program's graphics
// error: the window destroyed by another client (`xdotool windowclose`),
// the connection killed (`xdotool windowkill`) or the X server gone. They
// end the program as closing the window does.
//
// Xlib's handlers are process-wide callbacks, so what they need is kept in
// this file's own state; they stay until the process ends, because SDL
// still talks to the server while the window is torn down.
#include <SDL.h>

namespace tyx::window {

// Watches `window` when it is an X window; does nothing on other systems.
// Asks SDL for its raw window-system events.
void WatchX11Window(SDL_Window* window);

// A raw window-system event: true when it reports the window destroyed.
bool IsX11WindowDestroyed(const SDL_SysWMmsg& message);

// True once a request on the window failed because the window is gone.
bool X11WindowLost();

// The program has ended with `exitCode` (Finish): a connection lost from
// now on ends the process with that code and nothing more on stderr, and
// failed requests are of no account.
void X11ProgramEnded(int exitCode);

}  // namespace tyx::window
