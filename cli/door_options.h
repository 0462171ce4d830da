#pragma once
// The door's part of the command line, kept apart from the other options:
// --dropfile, --reports, --idle-minutes and --charset, for --display=door,
// straight into the door's own settings.
#include <string>

#include "cli/option_values.h"
#include "hosts/door/door_start.h"

namespace tyx {

// The door's options as the command line gave them.
struct DoorArguments {
  OptionValues dropFile;
  OptionValues reports;
  OptionValues idleMinutes;
  OptionValues charset;
};

void AddDoorOptions(CLI::App& app, DoorArguments& arguments);

// Takes the door's options into `settings`: what is wrong with them in
// words, or empty; `doorChosen` says whether --display=door was given.
std::string TakeDoorOptions(const DoorArguments& arguments, bool doorChosen, DoorSettings& settings);

}  // namespace tyx
