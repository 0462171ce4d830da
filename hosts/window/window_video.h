#pragma once
// SDL's video, started once for the window and only on the desktop's own
// window systems.
#include <SDL.h>

#include <string>

#include "host_shared/picture/picture_fit.h"

namespace tyx::window {

// DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayVariableSet();

// Starts SDL's video, once; what it starts stays for the window. False,
// with `error` set, when no window system can be reached.
bool StartVideo(std::string& error);

// Ends SDL when the window could not be opened after all.
void StopVideo();

// Starts the video and opens the program's resizable window, centred, at
// its default size for the display and the desktop's scale (set in `size`
// and `scale`), no smaller than the graphics screen; in fullscreen from the
// start when asked. Throws HostUnavailable, with the video stopped again,
// when there is no display or no window.
SDL_Window* OpenProgramWindow(const char* title, bool fullscreen, picture::Size& size, double& scale);

// Whether TYX_WINDOW_TRACE asks for the window's trace on stderr.
bool TraceWanted();

}  // namespace tyx::window
