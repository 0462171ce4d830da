#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <utility>

#include "app/build_settings.h"
#include "hosts/headless/escaped_text.h"
#include "platform/program_exit.h"

namespace tyx {

namespace {

// Every value option collects each use, so a missing value or a repeated
// option gets a message in words from us, not the parser's own.
using Values = std::vector<std::string>;

CLI::Option* AddValueOption(CLI::App& app, const std::string& names, Values& values, const std::string& valueName,
                            const std::string& description) {
  return app.add_option(names, values, description)
      ->type_name(valueName)
      ->expected(0, 1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// An option's one value, or the reason it has none. Empty reason: fine.
std::string TakeValue(const Values& values, const std::string& option, const std::string& valueName,
                      std::optional<std::string>& value) {
  if (values.empty()) return {};
  if (values.size() > 1) return option + " is given more than once";
  if (values.front().empty()) return option + " needs a value: " + option + "=" + valueName;
  value = values.front();
  return {};
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The choice a name stands for (in any case), if it is one of `choices`.
template <typename Choice>
std::optional<Choice> Choose(const std::string& name, const std::vector<std::pair<const char*, Choice>>& choices) {
  for (const auto& [choiceName, choice] : choices) {
    if (SameName(name, choiceName)) return choice;
  }
  return std::nullopt;
}

// --display.
struct DisplayArguments {
  Values display;
};

void AddDisplayOptions(CLI::App& app, DisplayArguments& arguments) {
  AddValueOption(app, "--display", arguments.display, "window|terminal|headless",
                 "Where to show the program (default: a window when a graphical display is available, else the "
                 "terminal)");
}

std::string TakeDisplayOptions(const DisplayArguments& arguments, Options& options) {
  std::optional<std::string> display;
  if (auto error = TakeValue(arguments.display, "--display", "window|terminal|headless", display); !error.empty()) {
    return error;
  }
  if (!display) return {};
  const auto choice = Choose<DisplayChoice>(
      *display,
      {{"window", DisplayChoice::Window}, {"terminal", DisplayChoice::Terminal}, {"headless", DisplayChoice::Headless}});
  if (!choice) return "--display=" + EscapedText(*display) + " is not a display: choose window, terminal or headless";
  options.display = *choice;
  return {};
}

// The headless display's key script and snapshots.
struct HeadlessArguments {
  Values keys;
  Values keysFile;
  Values snapshots;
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

  const bool headless = options.display == DisplayChoice::Headless;
  const std::pair<bool, const char*> given[] = {{options.keys.has_value(), "--keys"},
                                                {options.keysFile.has_value(), "--keys-file"},
                                                {options.snapshots.has_value(), "--snapshots"},
                                                {options.realTime, "--real-time"}};
  for (const auto& [isGiven, option] : given) {
    if (isGiven && !headless) return std::string(option) + " needs --display=headless";
  }
  if (options.keys && options.keysFile) return "--keys and --keys-file cannot be used together: choose one";
  if (headless && !options.keys && !options.keysFile) {
    return "--display=headless needs a key script: --keys=SCRIPT or --keys-file=FILE";
  }
  return {};
}

// The terminal display's colours.
struct TerminalArguments {
  Values colours;
};

void AddTerminalOptions(CLI::App& app, TerminalArguments& arguments) {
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
  if (options.display == DisplayChoice::Headless || options.display == DisplayChoice::Window) {
    return "--colours is for the terminal display; it cannot go with --display=" +
           std::string(options.display == DisplayChoice::Headless ? "headless" : "window");
  }
  options.colours = *choice;
  return {};
}

// Words that are no option of ours.
std::string UnexpectedArguments(const std::vector<std::string>& remaining) {
  if (remaining.empty()) return {};
  const std::string& first = remaining.front();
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
  app.allow_extras();

  DisplayArguments display;
  HeadlessArguments headless;
  TerminalArguments terminal;
  AddDisplayOptions(app, display);
  AddHeadlessOptions(app, headless);
  AddTerminalOptions(app, terminal);

  const auto refuse = [&parsed](const std::string& error) {
    parsed.exitCode = kExitUsage;
    parsed.errors = "tyx-apply: " + error + "\nRun with --help for the options.\n";
    return parsed;
  };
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
    return refuse(EscapedText(error.what()));
  }

  // The display first: the other groups depend on it.
  std::string error = UnexpectedArguments(app.remaining());
  if (error.empty()) error = TakeDisplayOptions(display, parsed.options);
  if (error.empty()) error = TakeHeadlessOptions(headless, parsed.options);
  if (error.empty()) error = TakeTerminalOptions(terminal, parsed.options);
  if (!error.empty()) return refuse(error);
  return parsed;
}

}  // namespace tyx
