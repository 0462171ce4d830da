/*
 * Declares the window's options to the parser and later turns the collected words into window
 * settings. The two halves meet in WindowArguments, which the parse fills in between, so the order
 * is add, parse, take. Taking first settles that each option has at most one value, then that the
 * display allows it, and only then what the word means; the first failure is returned as text.
 */
#include "cli/window_options.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <utility>

#include "machine/escaped_text.h"

namespace tyx {

namespace {

// The name of a display chosen that is no window, for the messages; null
// for the window and the program's own choice.
const char* OtherDisplay(DisplayChoice display) {
  // Automatic counts with the window because the program's own choice may turn out to be one, so
  // window options are not refused then.
  switch (display) {
    case DisplayChoice::Headless:
      return "headless";
    case DisplayChoice::Terminal:
      return "terminal";
    case DisplayChoice::Door:
      return "door";
    case DisplayChoice::Window:
    case DisplayChoice::Automatic:
      break;
  }
  return nullptr;
}

}  // namespace

void AddWindowOptions(CLI::App& app, WindowArguments& arguments) {
  AddValueOption(app, "--scale", arguments.scale, "sharp|integer",
                 "Window: every mode sharply in the same 4:3 picture (default), or whole multiples of its pixels only");
  AddValueOption(app, "--look", arguments.look, "sharp|monitor",
                 "Window: sharp pixels (default), or a VGA monitor's faint scanlines and soft glow where the picture "
                 "is 3 times the screen or more");
  AddValueOption(app, "--bell", arguments.bell, "speaker|off",
                 "Window: the bell as a small speaker beeps (default), or silent");
  // CLI11 keeps a reference to this bool and writes it during the parse, so the arguments must
  // outlive the app's parse.
  app.add_flag("--fullscreen", arguments.fullscreen, "Window: start in fullscreen (Alt+Enter toggles it)");
}

std::string TakeWindowOptions(const WindowArguments& arguments, DisplayChoice display, WindowSettings& settings) {
  const char* otherDisplay = OtherDisplay(display);
  std::optional<std::string> scale;
  std::optional<std::string> look;
  std::optional<std::string> bell;
  if (auto error = TakeValue(arguments.scale, "--scale", "sharp|integer", scale); !error.empty()) return error;
  if (auto error = TakeValue(arguments.look, "--look", "sharp|monitor", look); !error.empty()) return error;
  if (auto error = TakeValue(arguments.bell, "--bell", "speaker|off", bell); !error.empty()) return error;
  // Presence is checked before the words are: --scale=huge with --display=terminal is refused for
  // the display, not for "huge". With several options given, the first in this order is named.
  const std::pair<bool, const char*> given[] = {
      {scale.has_value(), "--scale"}, {look.has_value(), "--look"}, {bell.has_value(), "--bell"},
      {arguments.fullscreen, "--fullscreen"}};
  for (const auto& [isGiven, option] : given) {
    if (isGiven && otherDisplay) {
      return std::string(option) + " is for the window display; it cannot go with --display=" + otherDisplay;
    }
  }
  if (scale) {
    // Choose ignores case, so "INTEGER" works too. An option not given leaves its setting as the
    // caller had it. Settings are stored one by one: after --scale=integer --look=soft the scaling
    // has already changed when the look is refused, so use the settings only when the returned
    // text is empty.
    const auto choice =
        Choose<picture::Scaling>(*scale, {{"sharp", picture::Scaling::Sharp}, {"integer", picture::Scaling::Integer}});
    if (!choice) return "--scale=" + EscapedText(*scale) + " is not a way to scale: choose sharp or integer";
    settings.scaling = *choice;
  }
  if (look) {
    const auto choice = Choose<picture::Look>(*look, {{"sharp", picture::Look::Sharp}, {"monitor", picture::Look::Monitor}});
    if (!choice) return "--look=" + EscapedText(*look) + " is not a look: choose sharp or monitor";
    settings.look = *choice;
  }
  if (bell) {
    const auto choice = Choose<WindowBell>(*bell, {{"speaker", WindowBell::Speaker}, {"off", WindowBell::Off}});
    if (!choice) return "--bell=" + EscapedText(*bell) + " is not a bell: choose speaker or off";
    settings.bell = *choice;
  }
  // Unlike the three above, this is overwritten even when the flag was not given.
  settings.fullscreen = arguments.fullscreen;
  return {};
}

}  // namespace tyx
