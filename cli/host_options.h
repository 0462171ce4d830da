#pragma once
// The hosts' part of a command line, the same for every program: which
// host (--display) and each host's own options (the headless host's key
// script and snapshots, the terminal's colours, the door's options), into
// the settings the host registry takes. A program adds its own options to
// the same parser beside these.
#include <string>

#include "cli/door_options.h"
#include "cli/host_settings.h"
#include "cli/option_values.h"
#include "cli/window_options.h"

namespace tyx {

// The hosts' options as the command line gave them, until they are taken.
struct HostArguments {
  OptionValues display;
  OptionValues keys;  // the headless host's
  OptionValues keysFile;
  OptionValues snapshots;
  bool realTime = false;
  OptionValues colours;  // the terminal's
  DoorArguments door;
  WindowArguments window;
};

void AddHostOptions(CLI::App& app, HostArguments& arguments);

// Takes the hosts' options into `settings`: what is wrong with them in
// words (quoting what was given, its unprintable bytes escaped), or empty.
std::string TakeHostOptions(const HostArguments& arguments, HostSettings& settings);

}  // namespace tyx
