#pragma once
// The door host: shows the program to a bulletin-board caller on the line
// the board hands over (standard input and output, an inherited telnet
// socket, a line it offers on a port) or on a connection of its own (a
// telnet port, rlogin), in plain ANSI through the line engine, and ends the
// session as a Ctrl-Break when the line goes, a signal asks, or the
// caller's time or patience runs out. The sysop's log gets a line when a
// session starts and one when it ends.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host_shared/line/line_engine.h"
#include "host_shared/line/session_limits.h"
#include "hosts/door/screen_probe.h"
#include "hosts/door/sysop_log.h"
#include "machine/host.h"

namespace tyx {

// What the caller's line is, and so which transport carries it.
enum class DoorLine {
  Plain,         // standard input and output, or a serial port: the bytes as they are
  BoardSocket,   // a telnet socket the board has negotiated: commands filtered, 0xFF doubled
  TelnetServer,  // a telnet socket nobody has negotiated: the door is its server
  RawSocket,     // a socket with no telnet on it (raw, or after rlogin's start): the bytes as they are
};

// How long the caller may read the program's last words (a runtime error)
// before the door hangs up.
inline constexpr std::chrono::milliseconds kLastWordsTime = std::chrono::seconds(3);

struct DoorHostSettings {
  int inputFd = 0;
  int outputFd = 1;
  DoorLine line = DoorLine::Plain;
  std::string terminalType;  // what the line's start told of the terminal (rlogin), for a raw socket
  CharsetChoice charset = CharsetChoice::Auto;  // what the caller's terminal decodes
  std::optional<int> screenRows;   // from the drop file; else the terminal is asked
  LimitSettings limits;
  std::chrono::milliseconds stalledLine = kStalledLineBound;  // a line that takes nothing this long has gone
  // The sysop's log; none: standard error when it is not the caller's line.
  std::shared_ptr<SysopLog> log;
  // For the session's first line: where the caller came from, their line
  // in words and more of it (the alias, the terminal's speed).
  std::string callerAddress;
  std::string lineName = "standard input and output";
  std::string callerDetails;
  // Where the session's report went, filled in when one is written.
  std::shared_ptr<const std::string> report;
};

// Throws HostUnavailable when the line cannot be used.
std::unique_ptr<Host> CreateDoorHost(const DoorHostSettings& settings);

}  // namespace tyx
