#pragma once
// The entry points of the window host module (see window_module.cpp) and
// where the program looks for it.
#include <cstddef>
#include <memory>

#include "hosts/window/window_settings.h"
#include "machine/file_system.h"
#include "machine/host.h"

namespace tyx {
namespace window {

// Inside the module, what its entry points call (the program's side,
// window_host.h, reaches them through the loader): a graphical display is
// named and the video starts on it; the window opened as `settings` say, or
// HostUnavailable thrown saying why; the file system of a session in that
// window around `files`.
bool DisplayReachable();
std::unique_ptr<Host> OpenWindowHost(const WindowSettings& settings = {});
std::unique_ptr<FileSystem> WindowFiles(Host& window, std::unique_ptr<FileSystem> files);

}  // namespace window
}  // namespace tyx

extern "C" {
typedef int (*TyxWindowDisplayAvailable)();
// Returns the new host, or null with a message in error. The program and
// the module are built together, so they share the settings' layout.
typedef tyx::Host* (*TyxCreateWindowHost)(const tyx::WindowSettings* settings, char* error, std::size_t size);
// Takes `files` over and returns the window's file system around it.
typedef tyx::FileSystem* (*TyxCreateWindowFiles)(tyx::Host* window, tyx::FileSystem* files);
}

namespace tyx {

inline constexpr const char* kWindowModuleName = "tyx-apply-window.so";
// Where the module is installed, from the program's own folder.
inline constexpr const char* kWindowModuleInstalledPath = "../lib/tyx-apply/tyx-apply-window.so";

}  // namespace tyx
