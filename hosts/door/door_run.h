#pragma once
// A door session from the command line's settings to the exit code: the
// drop file read and checked, the caller's line and report folder opened,
// the program run on the door host.
#include <optional>
#include <string>

#include "hosts/door/charset_probe.h"

namespace tyx {

struct DoorSettings {
  std::optional<std::string> dropFile;  // the file, or the folder that holds it
  // With a drop file, the folder for the callers' folders (default: the
  // working directory); without, the folder for a folder per application
  // (default: none, apply.nfo in the working directory).
  std::optional<std::string> reports;
  double idleMinutes = 5;  // 0: no idle limit
  CharsetChoice charset = CharsetChoice::Auto;
};

// Runs the door; the program's exit code, or 64 with a message on standard
// error (and to the caller, when their terminal lacks ANSI) when it cannot.
int RunDoor(const DoorSettings& settings);

}  // namespace tyx
