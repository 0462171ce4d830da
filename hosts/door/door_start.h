#pragma once
// A door session's parts from the command line's settings: the drop file
// read and checked, the caller's line and report folder opened, the door
// host and the file system of the callers' folders made. The program runs
// on them elsewhere (cli/).
#include <memory>
#include <optional>
#include <string>

#include "hosts/door/application_folders.h"
#include "hosts/door/screen_probe.h"
#include "machine/file_system.h"
#include "machine/host.h"

namespace tyx {

struct DoorSettings {
  // How the door names the program on standard error ("tyx-apply"), with
  // the board's node after it.
  std::string programName;
  std::optional<std::string> dropFile;  // the file, or the folder that holds it
  // With a drop file, the folder for the callers' folders (default: the
  // working directory); without, the folder for a folder per application
  // (default: none, apply.nfo in the working directory).
  std::optional<std::string> reports;
  double idleMinutes = 5;  // 0: no idle limit
  CharsetChoice charset = CharsetChoice::Auto;
  // Without a drop file but with reports: what the program's folder per
  // application is labelled with after its time (none: the time alone).
  FolderLabel folderLabel;
};

struct DoorParts {
  std::unique_ptr<Host> host;
  std::unique_ptr<FileSystem> files;
};

// Throws HostUnavailable saying why the door cannot start (the program
// exits 64); an empty what() when the caller was told already and standard
// error is their screen (a terminal without ANSI).
DoorParts StartDoor(const DoorSettings& settings);

}  // namespace tyx
