#pragma once
// What the host registry (cli/host_registry.h) makes a host from: which
// host, and each host's own settings, apart from any program's options.
// Every program's command line fills it (cli/host_options.h), and the
// program adds what its hosts need of it (its name; a door's folder label).
#include <optional>
#include <string>

#include "hosts/door/door_start.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_settings.h"

namespace tyx {

enum class DisplayChoice { Automatic, Headless, Window, Terminal, Door };

struct HeadlessSettings {
  std::optional<std::string> keys;       // the key script's text
  std::optional<std::string> keysFile;   // or the file that holds it
  std::optional<std::string> snapshots;  // the snapshot folder
  bool realTime = false;
};

// The terminal display's settings beside its colours, as an SSH login
// wants them.
struct TerminalSessionSettings {
  std::optional<std::string> reports;  // a folder per finished application under it; none: apply.nfo here
  double idleMinutes = 0;              // 0: no idle limit
};

struct HostSettings {
  // How the hosts name the program on standard error ("tyx-apply").
  std::string programName;
  DisplayChoice display = DisplayChoice::Automatic;
  HeadlessSettings headless;
  TerminalColours colours = TerminalColours::Automatic;
  TerminalSessionSettings terminal;
  DoorSettings door;
  WindowSettings window;
};

}  // namespace tyx
