#pragma once
// The entry points of the window host module (see window_module.cpp) and
// where the program looks for it.
#include <cstddef>

namespace tyx {
class Host;
}

extern "C" {
typedef int (*TyxWindowDisplayAvailable)();
// Returns the new host, or null with a message in error.
typedef tyx::Host* (*TyxCreateWindowHost)(char* error, std::size_t size);
}

namespace tyx {

inline constexpr const char* kWindowModuleName = "tyx-apply-window.so";
// Where the module is installed, from the program's own folder.
inline constexpr const char* kWindowModuleInstalledPath = "../lib/tyx-apply/tyx-apply-window.so";

}  // namespace tyx
