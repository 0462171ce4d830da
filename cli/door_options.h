#pragma once
// The door's part of the command line, kept apart from the other options:
// --dropfile, --reports, --idle-minutes and --charset, for --display=door.
#include <optional>
#include <string>

#include "cli/option_values.h"

namespace tyx {

// What the caller's terminal decodes: found out at the start, or as the
// board says.
enum class DoorCharset { Auto, Cp437, Utf8 };

struct DoorOptions {
  std::optional<std::string> dropFile;
  std::optional<std::string> reports;
  std::optional<double> idleMinutes;
  DoorCharset charset = DoorCharset::Auto;
};

// The door's options as the command line gave them.
struct DoorArguments {
  OptionValues dropFile;
  OptionValues reports;
  OptionValues idleMinutes;
  OptionValues charset;
};

void AddDoorOptions(CLI::App& app, DoorArguments& arguments);

// Takes the door's options into `options`: what is wrong with them in words,
// or empty; `doorChosen` says whether --display=door was given.
std::string TakeDoorOptions(const DoorArguments& arguments, bool doorChosen, DoorOptions& options);

}  // namespace tyx
