/*
 * Turns the door's command-line texts into checked settings in two steps. AddDoorOptions registers
 * the options, so that parsing fills DoorArguments with raw values; TakeDoorOptions then unwraps
 * them, checks that they fit the chosen display, converts them and writes them into the door's or
 * the terminal's settings. Errors travel as text, an empty string meaning success, and the first
 * one ends the work. The small parsers return no value for input they refuse, and TakeDoorOptions
 * words the message.
 */
#include "cli/door_options.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "machine/escaped_text.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

// The message for a bad --idle-minutes spells this limit out as 1440, so the two must change
// together.
constexpr double kMaxIdleMinutes = 24 * 60;

// A number of minutes from 0 to a day, decimals allowed ("0.5").
std::optional<double> Minutes(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Empty text would pass as 0, which means no limit, because its start is also its end. Trailing
  // characters, as in "5x", stop the parse early. NaN has to be caught here, since both range
  // comparisons below are false for it.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  if (value < 0 || value > kMaxIdleMinutes) return std::nullopt;
  return value;
}

// A port number, 1 to 65535, in plain digits.
std::optional<int> Port(const std::string& text) {
  // At most five digits keeps std::stoi from overflowing: 99999 still fits an int and falls to the
  // range check. The digit test also stops signs and spaces, which stoi would accept.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int port = std::stoi(text);
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

std::optional<BoardPort> LoopbackPort(const std::string& text) {
  // Splitting at the last colon leaves an IPv6 host its own colons: "[::1]:2323" gives the host
  // [::1] and the port 2323.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    const auto port = Port(text);
    if (!port) return std::nullopt;
    return BoardPort{"127.0.0.1", *port};
  }
  const auto port = Port(text.substr(colon + 1));
  if (!port) return std::nullopt;
  std::string host = text.substr(0, colon);
  // The name is mapped without a lookup, so the result does not depend on how this machine
  // resolves it.
  if (host == "localhost") return BoardPort{"127.0.0.1", *port};
  // inet_pton takes no brackets, so they come off first; "[]" is too short, keeps them and fails
  // both address checks.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) return BoardPort{host, *port};
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6)) return BoardPort{host, *port};
  return std::nullopt;
}

void AddDoorOptions(CLI::App& app, DoorArguments& arguments) {
  AddValueOption(app, "--dropfile", arguments.dropFile, "PATH",
                 "Door: the board's drop file (door32.sys or DOOR.SYS, in either case), or the folder holding it");
  AddValueOption(app, "--reports", arguments.reports, "DIR",
                 "Door: the folder that gets a folder per caller (with a drop file) or per finished application "
                 "(without one) for the apply.nfo (default: apply.nfo in the working directory)");
  AddValueOption(app, "--idle-minutes", arguments.idleMinutes, "N",
                 "Door: end the session when the caller types nothing for this long while the program waits for a "
                 "key; decimals allowed, 0 for no limit (default: 5)");
  AddValueOption(app, "--charset", arguments.charset, "auto|cp437|utf8",
                 "Door: what the caller's terminal decodes (default: auto, asked at the start)");
  AddValueOption(app, "--connect", arguments.connect, "PORT",
                 "Door: connect to the caller's line that the board offers on this port of the loopback (or "
                 "HOST:PORT with HOST 127.0.0.1, [::1] or localhost)");
  AddValueOption(app, "--protocol", arguments.protocol, "telnet|rlogin|raw",
                 "Door: what a socket line speaks (default: telnet)");
  AddValueOption(app, "--log", arguments.log, "FILE",
                 "Door: append the sysop's lines (each session's start and end, why a door could not start) to "
                 "this file");
}

std::string TakeDoorOptions(const DoorArguments& arguments, HostSettings& host) {
  DoorSettings& settings = host.door;
  const bool doorChosen = host.display == DisplayChoice::Door;
  const bool terminalChosen = host.display == DisplayChoice::Terminal;
  if (auto error = TakeValue(arguments.dropFile, "--dropfile", "PATH", settings.dropFile); !error.empty()) return error;
  // Values that need converting, or whose place depends on the display, wait in locals. The drop
  // file and the log go straight into the settings, which may therefore be partly filled when an
  // error is returned.
  std::optional<std::string> reports;
  if (auto error = TakeValue(arguments.reports, "--reports", "DIR", reports); !error.empty()) return error;
  std::optional<std::string> idle;
  if (auto error = TakeValue(arguments.idleMinutes, "--idle-minutes", "N", idle); !error.empty()) return error;
  std::optional<std::string> charset;
  if (auto error = TakeValue(arguments.charset, "--charset", "auto|cp437|utf8", charset); !error.empty()) {
    return error;
  }
  std::optional<std::string> connect;
  if (auto error = TakeValue(arguments.connect, "--connect", "PORT", connect); !error.empty()) return error;
  std::optional<std::string> protocol;
  if (auto error = TakeValue(arguments.protocol, "--protocol", "telnet|rlogin|raw", protocol); !error.empty()) {
    return error;
  }
  if (auto error = TakeValue(arguments.log, "--log", "FILE", settings.log); !error.empty()) return error;

  // Which display each option goes with: the door's own, or also the
  // terminal's (an SSH login's reports and idle limit).
  const struct {
    bool given;
    const char* option;
    bool terminalToo;
  } given[] = {{settings.dropFile.has_value(), "--dropfile", false},  {reports.has_value(), "--reports", true},
               {idle.has_value(), "--idle-minutes", true},           {charset.has_value(), "--charset", false},
               {connect.has_value(), "--connect", false},            {protocol.has_value(), "--protocol", false},
               {settings.log.has_value(), "--log", false}};
  // With no display chosen, both flags are false and even --reports is refused. With
  // --display=terminal, --reports passes while --log gets the message that names the door alone.
  for (const auto& option : given) {
    if (!option.given || doorChosen || (option.terminalToo && terminalChosen)) continue;
    return std::string(option.option) + (option.terminalToo ? " needs --display=door or --display=terminal"
                                                            : " needs --display=door");
  }
  if (connect) {
    settings.connect = LoopbackPort(*connect);
    if (!settings.connect) {
      return "--connect=" + EscapedText(*connect) +
             " is no port of this machine: give PORT or HOST:PORT, HOST being 127.0.0.1, [::1] or localhost";
    }
  }
  if (protocol) {
    settings.protocol = Choose<DoorProtocol>(
        *protocol, {{"telnet", DoorProtocol::Telnet}, {"rlogin", DoorProtocol::Rlogin}, {"raw", DoorProtocol::Raw}});
    if (!settings.protocol) return "--protocol=" + EscapedText(*protocol) + " is none of telnet, rlogin and raw";
  }
  if (charset) {
    if (*charset == "auto") {
      settings.charset = CharsetChoice::Auto;
    } else if (*charset == "cp437") {
      settings.charset = CharsetChoice::Cp437;
    } else if (*charset == "utf8") {
      settings.charset = CharsetChoice::Utf8;
    } else {
      return "--charset=" + EscapedText(*charset) + " is none of auto, cp437 and utf8";
    }
  }
  std::optional<double> minutes;
  if (idle) {
    minutes = Minutes(*idle);
    if (!minutes) return "--idle-minutes=" + EscapedText(*idle) + " is not a number of minutes from 0 to 1440";
  }
  // Without --idle-minutes the limit already in the settings stays. The else branch also runs for
  // displays that are neither door nor terminal, but the loop above has then refused both options,
  // so there is no given value to lose.
  if (terminalChosen) {
    host.terminal.reports = reports;
    host.terminal.idleMinutes = minutes.value_or(host.terminal.idleMinutes);
  } else {
    settings.reports = reports;
    settings.idleMinutes = minutes.value_or(settings.idleMinutes);
  }
  return {};
}

}  // namespace tyx
