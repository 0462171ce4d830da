#include "cli/door_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "machine/escaped_text.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

constexpr double kMaxIdleMinutes = 24 * 60;

// A number of minutes from 0 to a day, decimals allowed ("0.5").
std::optional<double> Minutes(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  if (value < 0 || value > kMaxIdleMinutes) return std::nullopt;
  return value;
}

}  // namespace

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
}

std::string TakeDoorOptions(const DoorArguments& arguments, bool doorChosen, DoorSettings& settings) {
  if (auto error = TakeValue(arguments.dropFile, "--dropfile", "PATH", settings.dropFile); !error.empty()) return error;
  if (auto error = TakeValue(arguments.reports, "--reports", "DIR", settings.reports); !error.empty()) return error;
  std::optional<std::string> idle;
  if (auto error = TakeValue(arguments.idleMinutes, "--idle-minutes", "N", idle); !error.empty()) return error;
  std::optional<std::string> charset;
  if (auto error = TakeValue(arguments.charset, "--charset", "auto|cp437|utf8", charset); !error.empty()) {
    return error;
  }

  const std::pair<bool, const char*> given[] = {{settings.dropFile.has_value(), "--dropfile"},
                                                {settings.reports.has_value(), "--reports"},
                                                {idle.has_value(), "--idle-minutes"},
                                                {charset.has_value(), "--charset"}};
  for (const auto& [isGiven, option] : given) {
    if (isGiven && !doorChosen) return std::string(option) + " needs --display=door";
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
  if (idle) {
    const std::optional<double> minutes = Minutes(*idle);
    if (!minutes) return "--idle-minutes=" + EscapedText(*idle) + " is not a number of minutes from 0 to 1440";
    settings.idleMinutes = *minutes;
  }
  return {};
}

}  // namespace tyx
