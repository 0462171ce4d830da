#pragma once
// SDL's video, started once for the window and only on the desktop's own
// window systems.
#include <string>

namespace tyx::window {

// DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayVariableSet();

// Starts SDL's video, once; what it starts stays for the window. False,
// with `error` set, when no window system can be reached.
bool StartVideo(std::string& error);

// Ends SDL when the window could not be opened after all.
void StopVideo();

// Whether TYX_WINDOW_TRACE asks for the window's trace on stderr.
bool TraceWanted();

}  // namespace tyx::window
