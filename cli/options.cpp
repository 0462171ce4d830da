/*
 * Turns the argument list into Options, or into an exit code with its text, without printing or
 * ending the process itself. Each group of options works in two steps: an Add function registers
 * the names and where their raw values collect, and after the parse a Take function checks those
 * values and fills in the options. A Take function returns its complaint, empty when all is well,
 * and the first complaint ends the work. A caller must look at exitCode before it uses the
 * options.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <utility>

#include "app/build_settings.h"
#include "cli/option_values.h"
#include "machine/escaped_text.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

// --display.
struct DisplayArguments {
  OptionValues display;
};

void AddDisplayOptions(CLI::App& app, DisplayArguments& arguments) {
  AddValueOption(app, "--display", arguments.display, "window|terminal|headless|door",
                 "Where to show the program (default: a window when a graphical display is available, else the "
                 "terminal); door: a bulletin-board caller on standard input and output or the drop file's socket");
}

std::string TakeDisplayOptions(const DisplayArguments& arguments, Options& options) {
  std::optional<std::string> display;
  if (auto error = TakeValue(arguments.display, "--display", "window|terminal|headless|door", display);
      !error.empty()) {
    return error;
  }
  // Without --display the choice stays Automatic, which none of the words below can ask for.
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
  options.display = *choice;
  return {};
}

// The headless display's key script and snapshots.
struct HeadlessArguments {
  OptionValues keys;
  OptionValues keysFile;
  OptionValues snapshots;
  bool realTime = false;
};

void AddHeadlessOptions(CLI::App& app, HeadlessArguments& arguments) {
  AddValueOption(app, "--keys", arguments.keys, "SCRIPT", "Headless: the key script to type, e.g. 'a{Enter}'");
  AddValueOption(app, "--keys-file", arguments.keysFile, "FILE", "Headless: read the key script from a file");
  AddValueOption(app, "--snapshots", arguments.snapshots, "DIR",
                 "Headless: the folder for {Snap:NAME} and exit snapshots");
  app.add_flag("--real-time", arguments.realTime, "Headless: pauses take real time (default: a virtual clock)");
}

std::string TakeHeadlessOptions(const HeadlessArguments& arguments, Options& options) {
  if (auto error = TakeValue(arguments.keys, "--keys", "SCRIPT", options.keys); !error.empty()) return error;
  if (auto error = TakeValue(arguments.keysFile, "--keys-file", "FILE", options.keysFile); !error.empty()) return error;
  if (auto error = TakeValue(arguments.snapshots, "--snapshots", "DIR", options.snapshots); !error.empty()) return error;
  options.realTime = arguments.realTime;

  // Only an explicit --display=headless counts. With --keys=a alone the display is still
  // Automatic, so the loop below answers that --keys needs --display=headless.
  const bool headless = options.display == DisplayChoice::Headless;
  // The order here decides which option is named when several are out of place.
  const std::pair<bool, const char*> given[] = {{options.keys.has_value(), "--keys"},
                                                {options.keysFile.has_value(), "--keys-file"},
                                                {options.snapshots.has_value(), "--snapshots"},
                                                {options.realTime, "--real-time"}};
  for (const auto& [isGiven, option] : given) {
    if (isGiven && !headless) return std::string(option) + " needs --display=headless";
  }
  if (options.keys && options.keysFile) return "--keys and --keys-file cannot be used together: choose one";
  // Together with the test above, this leaves a headless display with exactly one of keys and
  // keysFile, which StartHeadless relies on when it reads keysFile without a test.
  if (headless && !options.keys && !options.keysFile) {
    return "--display=headless needs a key script: --keys=SCRIPT or --keys-file=FILE";
  }
  return {};
}

// The terminal display's colours.
struct TerminalArguments {
  OptionValues colours;
};

void AddTerminalOptions(CLI::App& app, TerminalArguments& arguments) {
  // Both spellings fill the same list, so using one of each counts as giving the option twice, and
  // messages name it --colours.
  AddValueOption(app, "--colours,--colors", arguments.colours, "16|24bit",
                 "Terminal: the 16 ANSI colours or 24bit colour (default: from COLORTERM)");
}

std::string TakeTerminalOptions(const TerminalArguments& arguments, Options& options) {
  std::optional<std::string> colours;
  if (auto error = TakeValue(arguments.colours, "--colours", "16|24bit", colours); !error.empty()) return error;
  if (!colours) return {};
  const auto choice =
      Choose<ColourChoice>(*colours, {{"16", ColourChoice::Ansi16}, {"24bit", ColourChoice::TrueColour}});
  if (!choice) return "--colours=" + EscapedText(*colours) + " is not a colour depth: choose 16 or 24bit";
  // Automatic passes as well as Terminal, because that choice may still end on the terminal; if a
  // window opens instead, the colours go unread.
  const char* other = options.display == DisplayChoice::Headless ? "headless"
                      : options.display == DisplayChoice::Window ? "window"
                      : options.display == DisplayChoice::Door   ? "door"
                                                                 : nullptr;
  if (other) return "--colours is for the terminal display; it cannot go with --display=" + std::string(other);
  options.colours = *choice;
  return {};
}

// Words that are no option of ours.
std::string UnexpectedArguments(const std::vector<std::string>& remaining) {
  if (remaining.empty()) return {};
  const std::string& first = remaining.front();
  // An empty argument, such as '' in a shell, has no first character to look at, so emptiness is
  // tested first and the second message covers it.
  if (!first.empty() && first.front() == '-') return "there is no option " + EscapedText(first);
  return "unexpected argument \"" + EscapedText(first) + "\": the program takes options only";
}

}  // namespace

std::string VersionText() {
  return std::string("tyx-apply ") + kBuildVersion + "\n" +
         "  headquarters board: " + kBuildBbsNumber + "\n" +
         "  first contact:      " + kBuildContact1Email + "\n" +
         "  second contact:     " + kBuildContact2Email + "\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  CLI::App app{"TyX Apply: the application program of TyX", "tyx-apply"};
  app.set_version_flag("--version", [] { return VersionText(); }, "Print the version and the build settings");
  // Unknown words are kept for app.remaining() instead of making the parse throw, so
  // UnexpectedArguments can word the message.
  app.allow_extras();

  // The parser holds references to the members of these four and writes through them, so they must
  // outlive the call to app.parse.
  DisplayArguments display;
  HeadlessArguments headless;
  TerminalArguments terminal;
  DoorArguments door;
  AddDisplayOptions(app, display);
  AddHeadlessOptions(app, headless);
  AddTerminalOptions(app, terminal);
  AddDoorOptions(app, door);

  // Changes the outer parsed and returns a copy. Options taken before the error stay in it, but
  // they mean nothing once exitCode is set.
  const auto refuse = [&parsed](const std::string& error) {
    parsed.exitCode = kExitUsage;
    parsed.errors = "tyx-apply: " + error + "\nRun with --help for the options.\n";
    return parsed;
  };
  // CLI11 takes a vector of arguments from its back, so the order is turned round: --keys a must
  // arrive as a, --keys. Passed as given, the value would be read before its option.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    // In CLI11 the help and version exceptions derive from ParseError, so their handlers must
    // stand before the general one, or --help would be refused as a wrong option.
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
    // The parser's message can quote the command line, so it is escaped like the values in our own
    // messages.
    return refuse(EscapedText(error.what()));
  }

  // The display first: the other groups depend on it.
  std::string error = UnexpectedArguments(app.remaining());
  // Each step runs only while error is empty, so one complaint is reported: --display=tv
  // --colours=9 hears about the display alone.
  if (error.empty()) error = TakeDisplayOptions(display, parsed.options);
  if (error.empty()) error = TakeHeadlessOptions(headless, parsed.options);
  if (error.empty()) error = TakeTerminalOptions(terminal, parsed.options);
  if (error.empty()) error = TakeDoorOptions(door, parsed.options.display == DisplayChoice::Door, parsed.options.door);
  if (!error.empty()) return refuse(error);
  return parsed;
}

}  // namespace tyx
