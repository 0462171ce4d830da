#include "cli/host_choice.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/headless/headless_host.h"
#if TYX_HAVE_WINDOW_HOST
#include "hosts/window/window_host.h"
#endif
#if TYX_HAVE_TERMINAL_HOST
#include "hosts/terminal/terminal_host.h"
#endif

namespace tyx {

namespace {

std::unique_ptr<Host> StartHeadless(const Options& options) {
  HeadlessOptions headless;
  std::string script;
  if (options.keys) {
    script = *options.keys;
  } else {
    std::ifstream file(*options.keysFile, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) throw HostUnavailable("cannot read the key script file " + *options.keysFile);
    script = text.str();
  }
  try {
    headless.script = ParseKeyScript(script);
  } catch (const KeyScriptError& error) {
    throw HostUnavailable(error.what());
  }
  if (options.snapshots) {
    std::error_code error;
    std::filesystem::create_directories(*options.snapshots, error);
    if (!std::filesystem::is_directory(*options.snapshots)) {
      throw HostUnavailable("cannot make the snapshot folder " + *options.snapshots);
    }
    headless.snapshotDirectory = *options.snapshots;
  }
  headless.realTime = options.realTime;
  return std::make_unique<HeadlessHost>(std::move(headless));
}

std::unique_ptr<Host> StartWindow() {
#if TYX_HAVE_WINDOW_HOST
  return CreateWindowHost();
#else
  throw HostUnavailable("this build has no window host; try --display=terminal or --display=headless");
#endif
}

std::unique_ptr<Host> StartTerminal([[maybe_unused]] const Options& options) {
#if TYX_HAVE_TERMINAL_HOST
  TerminalColours colours = TerminalColours::Automatic;
  if (options.colours == ColourChoice::Ansi16) colours = TerminalColours::Ansi16;
  if (options.colours == ColourChoice::TrueColour) colours = TerminalColours::TrueColour;
  return CreateTerminalHost(colours);
#else
  throw HostUnavailable("this build has no terminal host; try --display=window or --display=headless");
#endif
}

}  // namespace

std::unique_ptr<Host> StartHost(const Options& options) {
  switch (options.display) {
    case DisplayChoice::Headless:
      return StartHeadless(options);
    case DisplayChoice::Window:
      return StartWindow();
    case DisplayChoice::Terminal:
      return StartTerminal(options);
    case DisplayChoice::Door:
      // The door brings its own file system for the callers' folders (RunDoor).
      throw HostUnavailable("the door host starts through RunDoor");
    case DisplayChoice::Automatic:
      break;
  }
  // A window when a graphical display is there, else the terminal we run on.
#if TYX_HAVE_WINDOW_HOST
  if (WindowDisplayAvailable()) return StartWindow();
#endif
#if TYX_HAVE_TERMINAL_HOST
  if (TerminalAvailable()) return StartTerminal(options);
#endif
  throw HostUnavailable(
      "there is no graphical display and no terminal to show the program on; "
      "run it with --display=headless --keys=SCRIPT");
}

}  // namespace tyx
