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
#include "hosts/door/screen_probe.h"
#include "host_shared/line/session_limits.h"
#include "machine/host.h"

namespace tyx {

// What the caller's line is, and so which transport carries it.
enum class DoorLine {
  Plain,         // standard input and output, or a serial port: the bytes as they are
  BoardSocket,   // a telnet socket the board has negotiated: commands filtered, 0xFF doubled
  TelnetServer,  // a telnet socket nobody has negotiated: the door is its server
};

struct DoorHostSettings {
  int inputFd = 0;
  int outputFd = 1;
  DoorLine line = DoorLine::Plain;
  CharsetChoice charset = CharsetChoice::Auto;  // what the caller's terminal decodes
  std::optional<int> screenRows;   // from the drop file; else the terminal is asked
  LimitSettings limits;
  std::chrono::milliseconds stalledLine = kStalledLineBound;  // a line that takes nothing this long has gone
  std::string logName = "tyx-apply";  // how the door names itself on standard error
};

// Throws HostUnavailable when the line cannot be used.
std::unique_ptr<Host> CreateDoorHost(const DoorHostSettings& settings);

}  // namespace tyx
