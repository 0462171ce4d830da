#pragma once
// The window's part of the command line, kept apart from the other options:
// --scale, --look, --fullscreen and --bell.
#include <string>

#include "cli/host_settings.h"
#include "cli/option_values.h"
#include "hosts/window/window_settings.h"

namespace tyx {

// The window's options as the command line gave them.
struct WindowArguments {
  OptionValues scale;
  OptionValues look;
  OptionValues bell;
  bool fullscreen = false;
};

void AddWindowOptions(CLI::App& app, WindowArguments& arguments);

// Takes the window's options into `settings`: what is wrong with them in
// words, or empty. They do not go with a `display` chosen that is no window
// (the program's own choice may be one).
std::string TakeWindowOptions(const WindowArguments& arguments, DisplayChoice display, WindowSettings& settings);

}  // namespace tyx
