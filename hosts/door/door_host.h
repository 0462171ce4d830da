#pragma once
// The door host: shows the program to a bulletin-board caller on the line
// the board hands over (standard input and output, or an inherited telnet
// socket), in code page 437 and plain ANSI, through the line engine, and
// ends the session as a Ctrl-Break when the line goes, a signal asks, or
// the caller's time or patience runs out.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host_shared/line/line_engine.h"
#include "host_shared/posix/same_file.h"
#include "hosts/door/screen_probe.h"
#include "hosts/door/session_limits.h"
#include "machine/host.h"

namespace tyx {

struct DoorHostSettings {
  int inputFd = 0;
  int outputFd = 1;
  bool telnet = false;             // a socket: filter telnet commands, double 0xFF
  bool negotiate = false;          // a telnet socket nobody has negotiated: the door is the server
  CharsetChoice charset = CharsetChoice::Auto;  // what the caller's terminal decodes
  std::optional<int> screenRows;   // from the drop file; else the terminal is asked
  LimitSettings limits;
  std::chrono::milliseconds stalledLine = kStalledLineBound;  // a line that takes nothing this long has gone
  std::string logName = "tyx-apply";  // how the door names itself on standard error
};

// Throws HostUnavailable when the line cannot be used.
std::unique_ptr<Host> CreateDoorHost(const DoorHostSettings& settings);

// The caller's screen from their terminal's answer to where the cursor
// stops when sent to 255;255 (from 0); 80x25 without one, and for a side
// the answer puts beyond that.
CellSize CallerScreenSize(std::optional<CellPosition> answer);

// The notice the caller reads on the bottom row.
std::string LimitNoticeText(LimitNotice notice);

}  // namespace tyx
