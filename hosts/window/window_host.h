#pragma once
// The window host: the program in a desktop window, shown as a VGA monitor
// would show it, with the keyboard of the desktop. The host lives in a
// module (window_module.h) that these load the first time they are called
// (window_loader.cpp).
#include <memory>

#include "hosts/window/window_settings.h"
#include "machine/file_system.h"
#include "machine/host.h"

namespace tyx {

// A graphical display is there: DISPLAY or WAYLAND_DISPLAY is set and the
// window system can be reached. Cheap; what it starts is kept for
// CreateWindowHost.
bool WindowDisplayAvailable();

// Opens the window as `settings` say. Throws HostUnavailable saying why when
// it cannot.
std::unique_ptr<Host> CreateWindowHost(const WindowSettings& settings = {});

// The file system a session in `window` (a host CreateWindowHost made)
// writes through: `files`, with the window's title saying where the report
// went once it is saved.
std::unique_ptr<FileSystem> CreateWindowFiles(Host& window, std::unique_ptr<FileSystem> files);

}  // namespace tyx
