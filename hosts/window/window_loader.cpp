// The program's side of the window host: loads the module that holds it
// (and with it SDL) the first time a window is asked for. It is looked for
// beside the program (a build tree) and then where it is installed.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "hosts/window/window_host.h"
#include "hosts/window/window_module.h"

namespace tyx {

namespace {

struct Module {
  void* handle = nullptr;
  std::string error;
};

std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// Loaded once, never unloaded: the host it makes lives until the process ends.
Module& WindowModule() {
  static Module module = [] {
    Module loaded;
    const std::string folder = ProgramFolder();
    for (const std::string& path : {folder + "/" + kWindowModuleName, folder + "/" + kWindowModuleInstalledPath}) {
      loaded.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (loaded.handle) return loaded;
      if (access(path.c_str(), F_OK) == 0) {
        const char* why = dlerror();
        loaded.error = why ? why : path;
        return loaded;
      }
    }
    loaded.error = "the window host module " + std::string(kWindowModuleName) + " is not installed beside " + folder +
                   " (from the Debian packages: install tyx-apply-window)";
    return loaded;
  }();
  return module;
}

template <typename Function>
Function Entry(const char* name) {
  Module& module = WindowModule();
  if (!module.handle) return nullptr;
  return reinterpret_cast<Function>(dlsym(module.handle, name));
}

}  // namespace

bool WindowDisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  const auto available = Entry<TyxWindowDisplayAvailable>("tyx_window_display_available");
  return available && available() != 0;
}

std::unique_ptr<Host> CreateWindowHost(const WindowSettings& settings) {
  const auto create = Entry<TyxCreateWindowHost>("tyx_create_window_host");
  if (!create) {
    const std::string& why = WindowModule().error;
    throw HostUnavailable("cannot load the window host: " + (why.empty() ? std::string("entry point missing") : why));
  }
  char error[512] = {};
  Host* host = create(&settings, error, sizeof error);
  if (!host) throw HostUnavailable(error);
  return std::unique_ptr<Host>(host);
}

std::unique_ptr<FileSystem> CreateWindowFiles(Host& window, std::unique_ptr<FileSystem> files) {
  const auto create = Entry<TyxCreateWindowFiles>("tyx_create_window_files");
  // A window exists, so the module is loaded; without the entry the files
  // stay as they are.
  if (!create) return files;
  return std::unique_ptr<FileSystem>(create(&window, files.release()));
}

}  // namespace tyx
