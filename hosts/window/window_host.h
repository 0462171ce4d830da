#pragma once
// The window host: the program in a desktop window, shown as a VGA monitor
// would show it, with the keyboard of the desktop.
#include <memory>

#include "machine/host.h"

namespace tyx {

// A graphical display is there: DISPLAY or WAYLAND_DISPLAY is set and the
// window system can be reached. Cheap; what it starts is kept for
// CreateWindowHost.
bool WindowDisplayAvailable();

// Opens the window. Throws HostUnavailable saying why when it cannot.
std::unique_ptr<Host> CreateWindowHost();

}  // namespace tyx
