#include "cli/door_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>

#include "platform/program_exit.h"
#if TYX_HAVE_DOOR_HOST
#include "hosts/door/door_run.h"
#endif

namespace tyx {

namespace {

constexpr double kMaxIdleMinutes = 24 * 60;
constexpr double kIdleMinutesByDefault = 5;

}  // namespace

void AddDoorOptions(CLI::App& app, DoorOptions& options) {
  app.add_option("--dropfile", options.dropFile,
                 "Door: the board's drop file (door32.sys or DOOR.SYS, in either case), or the folder holding it");
  app.add_option("--reports", options.reports,
                 "Door: the folder that gets one folder per caller for their apply.nfo (default: the working "
                 "directory); needs --dropfile");
  app.add_option("--idle-minutes", options.idleMinutes,
                 "Door: end the session when the caller types nothing for this long while the program waits for a "
                 "key; decimals allowed, 0 for no limit (default: 5)");
}

std::string DoorOptionErrors(bool doorChosen, const DoorOptions& options) {
  const bool any = options.dropFile || options.reports || options.idleMinutes;
  if (!doorChosen) return any ? "--dropfile, --reports and --idle-minutes need --display=door" : "";
  if (options.reports && !options.dropFile) {
    return "--reports needs --dropfile (without a drop file the report goes to the working directory)";
  }
  if (options.idleMinutes && !(std::isfinite(*options.idleMinutes) && *options.idleMinutes >= 0 &&
                               *options.idleMinutes <= kMaxIdleMinutes)) {
    return "--idle-minutes: " + std::to_string(*options.idleMinutes) + " is not a number of minutes from 0 to 1440";
  }
  return "";
}

int RunDoorWithOptions([[maybe_unused]] const DoorOptions& options) {
#if TYX_HAVE_DOOR_HOST
  DoorSettings settings;
  settings.dropFile = options.dropFile;
  settings.reports = options.reports;
  settings.idleMinutes = options.idleMinutes.value_or(kIdleMinutesByDefault);
  return RunDoor(settings);
#else
  std::cerr << "tyx-apply: this build has no door host\n";
  return kExitUsage;
#endif
}

}  // namespace tyx
