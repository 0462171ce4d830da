#pragma once
// A door session's parts from the command line's settings: the drop file
// read and checked, the caller's line found (a board's standard input and
// output or socket, a line the board offers on a port, a connection of its
// own) and its start taken (rlogin's), the report folder opened, the door
// host and the file system of the callers' folders made. The program runs
// on them elsewhere (cli/).
//
// A door that cannot start because of how it was set up (a drop file it
// cannot use, a reports folder that is not there) tells the caller so in
// one plain line, and the sysop why in the sysop's log (see SysopLog).
#include <memory>
#include <optional>
#include <string>

#include "hosts/door/application_folders.h"
#include "hosts/door/screen_probe.h"
#include "machine/file_system.h"
#include "machine/host.h"

namespace tyx {

// What a socket line speaks.
enum class DoorProtocol {
  Telnet,  // telnet: the board negotiated it, or the door does on a port of its own
  Rlogin,  // rlogin's start first (RFC 1282), then the bytes as they are
  Raw,     // the bytes as they are
};

// A line the board offers on a port of the same machine.
struct BoardPort {
  std::string host = "127.0.0.1";  // a loopback address, numeric
  int port = 0;
};

struct DoorSettings {
  // How the door names the program on standard error ("tyx-apply"), with
  // the board's node after it.
  std::string programName;
  std::optional<std::string> dropFile;  // the file, or the folder that holds it
  // With a drop file or an rlogin start, the folder for the callers'
  // folders (default: the working directory); without, the folder for a
  // folder per application (default: none, apply.nfo in the working
  // directory).
  std::optional<std::string> reports;
  double idleMinutes = 5;  // 0: no idle limit
  CharsetChoice charset = CharsetChoice::Auto;
  // Without a drop file but with reports: what the program's folder per
  // application is labelled with after its time (none: the time alone).
  FolderLabel folderLabel;
  std::optional<BoardPort> connect;       // the door connects to the caller's line there
  std::optional<DoorProtocol> protocol;   // for a socket line; none: telnet
  std::optional<std::string> log;         // the sysop's log file, appended to
};

struct DoorParts {
  std::unique_ptr<Host> host;
  std::unique_ptr<FileSystem> files;
};

// The line a caller reads when the door cannot start because of how it was
// set up.
inline constexpr const char* kNotSetUpText = "This door is not set up right; the sysop has been told.";

// Throws HostUnavailable with an empty what() when the door cannot start
// (the program exits 64): the caller and the sysop were told already.
DoorParts StartDoor(const DoorSettings& settings);

}  // namespace tyx
