/*
 * Registers and reads the command-line options common to the hosts, with an Add and a Take
 * function per group. The Add functions tie each option to a field of HostArguments before
 * parsing. Afterwards TakeHostOptions settles the display first and passes it on to the other
 * groups, which refuse options that do not belong to it. Each Take function returns an error text,
 * or an empty string when all is well.
 */
#include "cli/host_options.h"

#include <CLI/CLI.hpp>
#include <utility>

#include "machine/escaped_text.h"

namespace tyx {

namespace {

// --display.
void AddDisplayOptions(CLI::App& app, HostArguments& arguments) {
  AddValueOption(app, "--display", arguments.display, "window|terminal|headless|door",
                 "Where to show the program (default: a window when a graphical display is available, else the "
                 "terminal); door: a bulletin-board caller on standard input and output or the drop file's socket");
}

std::string TakeDisplayOptions(const HostArguments& arguments, HostSettings& settings) {
  std::optional<std::string> display;
  if (auto error = TakeValue(arguments.display, "--display", "window|terminal|headless|door", display);
      !error.empty()) {
    return error;
  }
  // Without --display the setting keeps the value it came with, and the later groups check against
  // that.
  if (!display) return {};
  const auto choice = Choose<DisplayChoice>(
      *display,
      {{"window", DisplayChoice::Window},
       {"terminal", DisplayChoice::Terminal},
       {"headless", DisplayChoice::Headless},
       {"door", DisplayChoice::Door}});
  if (!choice) {
    return "--display=" + EscapedText(*display) + " is not a display: choose window, terminal, headless or door";
  }
  settings.display = *choice;
  return {};
}

// The headless display's key script and snapshots.
void AddHeadlessOptions(CLI::App& app, HostArguments& arguments) {
  AddValueOption(app, "--keys", arguments.keys, "SCRIPT", "Headless: the key script to type, e.g. 'a{Enter}'");
  AddValueOption(app, "--keys-file", arguments.keysFile, "FILE", "Headless: read the key script from a file");
  AddValueOption(app, "--snapshots", arguments.snapshots, "DIR",
                 "Headless: the folder for {Snap:NAME} and exit snapshots");
  app.add_flag("--real-time", arguments.realTime, "Headless: pauses take real time (default: a virtual clock)");
}

// Values are stored before they are checked, so after an error the settings may be partly filled
// and should not be used to start a host.
std::string TakeHeadlessOptions(const HostArguments& arguments, DisplayChoice display, HeadlessSettings& options) {
  if (auto error = TakeValue(arguments.keys, "--keys", "SCRIPT", options.keys); !error.empty()) return error;
  if (auto error = TakeValue(arguments.keysFile, "--keys-file", "FILE", options.keysFile); !error.empty()) return error;
  if (auto error = TakeValue(arguments.snapshots, "--snapshots", "DIR", options.snapshots); !error.empty()) return error;
  options.realTime = arguments.realTime;

  const bool headless = display == DisplayChoice::Headless;
  // The order here decides which option is named when several are misplaced: --keys and
  // --snapshots with --display=window give the message about --keys. A flag has no unset state, so
  // --real-time counts as given when it is true.
  const std::pair<bool, const char*> given[] = {{options.keys.has_value(), "--keys"},
                                                {options.keysFile.has_value(), "--keys-file"},
                                                {options.snapshots.has_value(), "--snapshots"},
                                                {options.realTime, "--real-time"}};
  for (const auto& [isGiven, option] : given) {
    if (isGiven && !headless) return std::string(option) + " needs --display=headless";
  }
  if (options.keys && options.keysFile) return "--keys and --keys-file cannot be used together: choose one";
  // The headless host reads keysFile without a test whenever keys is unset, so exactly one of the
  // two must be set by the time this function succeeds.
  if (headless && !options.keys && !options.keysFile) {
    return "--display=headless needs a key script: --keys=SCRIPT or --keys-file=FILE";
  }
  return {};
}

// The terminal display's colours.
void AddTerminalOptions(CLI::App& app, HostArguments& arguments) {
  // Both spellings fill the same field; the messages use the first.
  AddValueOption(app, "--colours,--colors", arguments.colours, "16|24bit",
                 "Terminal: the 16 ANSI colours or 24bit colour (default: from COLORTERM)");
}

std::string TakeTerminalOptions(const HostArguments& arguments, DisplayChoice display, TerminalColours& colours) {
  std::optional<std::string> given;
  if (auto error = TakeValue(arguments.colours, "--colours", "16|24bit", given); !error.empty()) return error;
  if (!given) return {};
  const auto choice =
      Choose<TerminalColours>(*given, {{"16", TerminalColours::Ansi16}, {"24bit", TerminalColours::TrueColour}});
  if (!choice) return "--colours=" + EscapedText(*given) + " is not a colour depth: choose 16 or 24bit";
  // Terminal and automatic give a null pointer and pass, since the automatic choice may end on a
  // terminal. So --colours=16 is accepted without --display but refused with --display=door.
  const char* other = display == DisplayChoice::Headless ? "headless"
                      : display == DisplayChoice::Window ? "window"
                      : display == DisplayChoice::Door   ? "door"
                                                         : nullptr;
  if (other) return "--colours is for the terminal display; it cannot go with --display=" + std::string(other);
  // Written only after both checks, so a refused option leaves the colours as they were.
  colours = *choice;
  return {};
}

}  // namespace

void AddHostOptions(CLI::App& app, HostArguments& arguments) {
  AddDisplayOptions(app, arguments);
  AddHeadlessOptions(app, arguments);
  AddTerminalOptions(app, arguments);
  AddDoorOptions(app, arguments.door);
  AddWindowOptions(app, arguments.window);
}

std::string TakeHostOptions(const HostArguments& arguments, HostSettings& settings) {
  // The display first: the other groups depend on it.
  std::string error = TakeDisplayOptions(arguments, settings);
  // Each step runs only while the error is still empty, so the user sees the first problem alone:
  // after a mistyped --display, the other groups are not judged against a display that was never
  // set.
  if (error.empty()) error = TakeHeadlessOptions(arguments, settings.display, settings.headless);
  if (error.empty()) error = TakeTerminalOptions(arguments, settings.display, settings.colours);
  if (error.empty()) error = TakeDoorOptions(arguments.door, settings);
  if (error.empty()) error = TakeWindowOptions(arguments.window, settings.display, settings.window);
  return error;
}

}  // namespace tyx
