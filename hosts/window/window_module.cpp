// The window host as a module the program loads only when it shows a window,
// so SDL and the desktop's libraries cost nothing to a headless or terminal
// run. Only these three functions are exported.
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>

#include "hosts/window/window_module.h"

namespace {

void CopyMessage(const char* message, char* out, std::size_t size) {
  if (size == 0) return;
  std::strncpy(out, message, size - 1);
  out[size - 1] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tyx_window_display_available() {
  return tyx::window::DisplayReachable() ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) tyx::Host* tyx_create_window_host(
    const tyx::WindowSettings* settings, char* error, std::size_t size) {
  try {
    return tyx::window::OpenWindowHost(settings ? *settings : tyx::WindowSettings{}).release();
  } catch (const std::exception& failure) {
    CopyMessage(failure.what(), error, size);
  } catch (...) {
    CopyMessage("the window host failed to start", error, size);
  }
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) tyx::FileSystem* tyx_create_window_files(tyx::Host* window,
                                                                                          tyx::FileSystem* files) {
  return tyx::window::WindowFiles(*window, std::unique_ptr<tyx::FileSystem>(files)).release();
}
