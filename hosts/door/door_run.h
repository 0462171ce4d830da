#pragma once
// A door session from the command line's settings to the exit code: the
// drop file read and checked, the caller's line and report folder opened,
// the program run on the door host.
#include <optional>
#include <string>

namespace tyx {

struct DoorSettings {
  std::optional<std::string> dropFile;  // the file, or the folder that holds it
  std::optional<std::string> reports;   // the folder for the callers' folders (default: the working directory)
  double idleMinutes = 5;  // 0: no idle limit
};

// Runs the door; the program's exit code, or 64 with a message on standard
// error (and to the caller, when their terminal lacks ANSI) when it cannot.
int RunDoor(const DoorSettings& settings);

}  // namespace tyx
