/*
 * Turns the chosen display into a started host, or into a HostUnavailable whose text tells the
 * person why it cannot run. A display that was named leads straight to its own starter. The
 * automatic choice looks for a graphical display, then for a terminal, and last tries a window
 * anyway if the environment names one. Errors in the key script or the snapshot folder are
 * rethrown as HostUnavailable, so a caller has one type to handle for them all.
 */
#include "cli/host_choice.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script_file.h"
#include "hosts/headless/snapshot.h"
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
  try {
    // keysFile is dereferenced without a test when keys is unset, so one of the two must be given;
    // TakeHeadlessOptions refuses a headless display that has neither.
    headless.script = ParseKeyScript(options.keys ? *options.keys : ReadKeyScriptFile(*options.keysFile));
  } catch (const KeyScriptError& error) {
    throw HostUnavailable(error.what());
  }
  if (options.snapshots) {
    try {
      PrepareSnapshotFolder(*options.snapshots);
    } catch (const SnapshotError& error) {
      throw HostUnavailable(error.what());
    }
    headless.snapshotDirectory = *options.snapshots;
  } else {
    // A script with {Snap:a} and no folder is refused here, before the first key is typed, not
    // partway through the run.
    const auto snap = std::find_if(headless.script.begin(), headless.script.end(),
                                   [](const ScriptToken& token) { return token.kind == ScriptToken::Kind::Snap; });
    if (snap != headless.script.end()) {
      throw HostUnavailable("the key script takes a snapshot ({Snap:" + snap->snapName +
                            "}) but there is no folder for it: add --snapshots=DIR");
    }
  }
  headless.realTime = options.realTime;
  return std::make_unique<HeadlessHost>(std::move(headless));
}

// Defined in every build, so StartHost can name it in its switch without a condition; a build
// without the window host gets the exception.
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
  std::string why = "there is no graphical display";
#if TYX_HAVE_WINDOW_HOST
  // A display is named but no window opens: say why, it is the user's to mend.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to the empty string counts as not set. With DISPLAY=:0, if StartWindow throws,
  // its text replaces the default reason; if a window opens after all, it is the host.
  if ((x11 && *x11) || (wayland && *wayland)) {
    try {
      return StartWindow();
    } catch (const HostUnavailable& error) {
      why = std::string("no window opens (") + error.what() + ")";
    }
  }
#endif
  throw HostUnavailable(why + " and there is no terminal to show the program on; "
                              "run it with --display=headless --keys=SCRIPT");
}

}  // namespace tyx
