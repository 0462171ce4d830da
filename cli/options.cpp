#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <map>

#include "app/build_settings.h"
#include "platform/program_exit.h"

namespace tyx {

std::string VersionText() {
  return std::string("tyx-apply ") + kBuildVersion + "\n" +
         "  headquarters board: " + kBuildBbsNumber + "\n" +
         "  first contact:      " + kBuildContact1Email + "\n" +
         "  second contact:     " + kBuildContact2Email + "\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  CLI::App app{"TyX Apply: the application program of TyX", "tyx-apply"};
  app.set_version_flag("--version", [] { return VersionText(); }, "Print the version and the build settings");

  const std::map<std::string, DisplayChoice> displays = {{"headless", DisplayChoice::Headless},
                                                         {"window", DisplayChoice::Window},
                                                         {"terminal", DisplayChoice::Terminal},
                                                         {"door", DisplayChoice::Door}};
  app.add_option("--display", options.display,
                 "Where to show the program: window, terminal, headless or door (default: a window when a "
                 "graphical display is available, else the terminal)")
      ->transform(CLI::CheckedTransformer(displays, CLI::ignore_case));
  auto* keys = app.add_option("--keys", options.keys, "Headless: the key script to type, e.g. 'a{Enter}'");
  auto* keysFile = app.add_option("--keys-file", options.keysFile, "Headless: read the key script from a file")
                       ->check(CLI::ExistingFile);
  keys->excludes(keysFile);
  app.add_option("--snapshots", options.snapshots, "Headless: the folder for {Snap:NAME} and exit snapshots");
  app.add_flag("--real-time", options.realTime, "Headless: pauses take real time (default: a virtual clock)");
  const std::map<std::string, ColourChoice> colours = {{"16", ColourChoice::Ansi16},
                                                       {"24bit", ColourChoice::TrueColour}};
  app.add_option("--colours,--colors", options.colours,
                 "Terminal: 16 ANSI colours or 24bit colour (default: from COLORTERM)")
      ->transform(CLI::CheckedTransformer(colours, CLI::ignore_case));
  AddDoorOptions(app, options.door);

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    parsed.exitCode = 0;
    parsed.output = app.help();
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.exitCode = 0;
    parsed.output = VersionText();
    return parsed;
  } catch (const CLI::ParseError& error) {
    parsed.exitCode = kExitUsage;
    parsed.errors = std::string("tyx-apply: ") + error.what() + "\nRun with --help for the options.\n";
    return parsed;
  }

  const bool headless = options.display == DisplayChoice::Headless;
  const std::string doorErrors = DoorOptionErrors(options.display == DisplayChoice::Door, options.door);
  if (!headless && (options.keys || options.keysFile || options.snapshots || options.realTime)) {
    parsed.exitCode = kExitUsage;
    parsed.errors = "tyx-apply: --keys, --keys-file, --snapshots and --real-time need --display=headless\n";
  } else if (headless && !options.keys && !options.keysFile) {
    parsed.exitCode = kExitUsage;
    parsed.errors = "tyx-apply: --display=headless needs a key script: --keys=SCRIPT or --keys-file=FILE\n";
  } else if (!doorErrors.empty()) {
    parsed.exitCode = kExitUsage;
    parsed.errors = "tyx-apply: " + doorErrors + "\n";
  }
  return parsed;
}

}  // namespace tyx
