#pragma once
// The door's part of the command line, kept apart from the other options:
// --dropfile, --reports and --idle-minutes, for --display=door.
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace tyx {

struct DoorOptions {
  std::optional<std::string> dropFile;
  std::optional<std::string> reports;
  std::optional<double> idleMinutes;
};

// Adds the door's options to the command line, to be stored in `options`.
void AddDoorOptions(CLI::App& app, DoorOptions& options);

// What is wrong with the door's options (empty when nothing is), once the
// command line is read; `doorChosen` says whether --display=door was given.
std::string DoorOptionErrors(bool doorChosen, const DoorOptions& options);

// Runs the program as a door with these options: its exit code.
int RunDoorWithOptions(const DoorOptions& options);

}  // namespace tyx
