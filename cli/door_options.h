#pragma once
// The door's part of the command line, kept apart from the other options:
// --dropfile, --reports, --idle-minutes, --charset, --connect, --protocol
// and --log, for --display=door, straight into the door's own settings;
// --reports and --idle-minutes also for the terminal display (an SSH
// login), into its settings.
#include <optional>
#include <string>

#include "cli/host_settings.h"
#include "cli/option_values.h"
#include "hosts/door/door_start.h"

namespace tyx {

// The door's options as the command line gave them.
struct DoorArguments {
  OptionValues dropFile;
  OptionValues reports;
  OptionValues idleMinutes;
  OptionValues charset;
  OptionValues connect;
  OptionValues protocol;
  OptionValues log;
};

void AddDoorOptions(CLI::App& app, DoorArguments& arguments);

// Takes the door's options into `settings` (its door's, or for
// --display=terminal its terminal's): what is wrong with them in words,
// or empty. The display is taken already.
std::string TakeDoorOptions(const DoorArguments& arguments, HostSettings& settings);

// "PORT" or "HOST:PORT" with HOST a loopback address (127.0.0.1 and the
// rest of 127/8, ::1 as [::1], localhost); none for anything else.
std::optional<BoardPort> LoopbackPort(const std::string& text);

}  // namespace tyx
