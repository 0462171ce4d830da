#include "cli/host_registry.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_shared/posix/file_size_limit.h"
#include "host_shared/posix/posix_file_system.h"
#include "host_shared/posix/process_output.h"
#include "hosts/headless/headless.h"
#if TYX_HAVE_WINDOW_HOST
#include "hosts/window/window_host.h"
#endif
#if TYX_HAVE_TERMINAL_HOST
#include "hosts/terminal/terminal_host.h"
#endif
#if TYX_HAVE_DOOR_HOST
#include "hosts/door/application_folders.h"
#include "hosts/door/door_start.h"
#endif
#include "machine/escaped_text.h"

namespace tyx {

namespace {

std::unique_ptr<Host> StartHeadless(const HeadlessSettings& settings, const std::string& programName) {
  HeadlessOptions headless;
  headless.programName = programName;
  try {
    headless.script = ParseKeyScript(settings.keys ? *settings.keys : ReadKeyScriptFile(*settings.keysFile));
  } catch (const KeyScriptError& error) {
    throw HostUnavailable(error.what());
  }
  if (settings.snapshots) {
    try {
      PrepareSnapshotFolder(*settings.snapshots);
    } catch (const SnapshotError& error) {
      throw HostUnavailable(error.what());
    }
    headless.snapshotDirectory = *settings.snapshots;
  } else {
    const auto snap = std::find_if(headless.script.begin(), headless.script.end(),
                                   [](const ScriptToken& token) { return token.kind == ScriptToken::Kind::Snap; });
    if (snap != headless.script.end()) {
      throw HostUnavailable("the key script takes a snapshot ({Snap:" + snap->snapName +
                            "}) but there is no folder for it: add --snapshots=DIR");
    }
  }
  headless.realTime = settings.realTime;
  return std::make_unique<HeadlessHost>(std::move(headless));
}

std::unique_ptr<Host> StartWindow([[maybe_unused]] const WindowSettings& settings) {
#if TYX_HAVE_WINDOW_HOST
  return CreateWindowHost(settings);
#else
  throw HostUnavailable("this build has no window host; try --display=terminal or --display=headless");
#endif
}

std::unique_ptr<Host> StartTerminal([[maybe_unused]] TerminalColours colours,
                                    [[maybe_unused]] const TerminalSessionSettings& session = {}) {
#if TYX_HAVE_TERMINAL_HOST
  // An SSH caller who went away ends, as a door's does.
  LimitSettings limits;
  if (session.idleMinutes > 0) limits.idleLimitMs = std::llround(session.idleMinutes * 60 * 1000);
  return CreateTerminalHost(colours, kStalledLineBound, limits);
#else
  throw HostUnavailable("this build has no terminal host; try --display=window or --display=headless");
#endif
}

// The door brings the file system of the callers' folders; the caller's
// screen is the console, whether the line is standard output or a socket.
AssembledHost AssembleDoor([[maybe_unused]] DoorSettings settings, [[maybe_unused]] const std::string& programName) {
#if TYX_HAVE_DOOR_HOST
  settings.programName = programName;
  DoorParts door = StartDoor(settings);
  return {std::move(door.host), std::move(door.files), std::make_unique<ProcessOutput>(true)};
#else
  throw HostUnavailable("this build has no door host");
#endif
}

#if TYX_HAVE_WINDOW_HOST
// The window's title says where the report went once it is saved.
AssembledHost OnWindow(std::unique_ptr<Host> host) {
  std::unique_ptr<FileSystem> files = CreateWindowFiles(*host, std::make_unique<PosixFileSystem>());
  return {std::move(host), std::move(files), std::make_unique<ProcessOutput>(false)};
}
#endif

// The host of a process that shows the program itself: on the terminal
// host, standard output may be the very terminal it shows.
AssembledHost OnThisProcess(std::unique_ptr<Host> host, bool consoleIsStandardOutput) {
  return {std::move(host), std::make_unique<PosixFileSystem>(),
          std::make_unique<ProcessOutput>(consoleIsStandardOutput)};
}

#if TYX_HAVE_TERMINAL_HOST
// With --reports (an SSH account's applicants), one folder per finished
// application, made only when its report is written, as the door's
// without a board; else apply.nfo where the program runs.
std::unique_ptr<FileSystem> TerminalFiles(const TerminalSessionSettings& session,
                                          [[maybe_unused]] const FolderLabel& label) {
  if (!session.reports) return std::make_unique<PosixFileSystem>();
#if TYX_HAVE_DOOR_HOST
  const int folder = open(session.reports->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    throw HostUnavailable("cannot open the reports folder " + QuotedText(*session.reports) + ": " +
                          std::strerror(errno));
  }
  return std::make_unique<ApplicationFileSystem>(folder, label);
#else
  throw HostUnavailable("this build keeps no folders per application; leave out --reports");
#endif
}

AssembledHost OnTerminal(const HostSettings& settings) {
  std::unique_ptr<FileSystem> files = TerminalFiles(settings.terminal, settings.door.folderLabel);
  std::unique_ptr<Host> host = StartTerminal(settings.colours, settings.terminal);
  return {std::move(host), std::move(files), std::make_unique<ProcessOutput>(StandardOutputIsTheTerminal())};
}
#endif

std::unique_ptr<Host> StartAutomatic([[maybe_unused]] TerminalColours colours,
                                     [[maybe_unused]] const WindowSettings& window, bool& onTerminal) {
  onTerminal = false;
  // A window when a graphical display is there, else the terminal we run on.
#if TYX_HAVE_WINDOW_HOST
  if (WindowDisplayAvailable()) return StartWindow(window);
#endif
#if TYX_HAVE_TERMINAL_HOST
  if (TerminalAvailable()) {
    onTerminal = true;
    return StartTerminal(colours);
  }
#endif
  std::string why = "there is no graphical display";
#if TYX_HAVE_WINDOW_HOST
  // A display is named but no window opens: say why, it is the user's to mend.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 && *x11) || (wayland && *wayland)) {
    try {
      return StartWindow(window);
    } catch (const HostUnavailable& error) {
      why = std::string("no window opens (") + error.what() + ")";
    }
  }
#endif
  throw HostUnavailable(why + " and there is no terminal to show the program on; "
                              "run it with --display=headless --keys=SCRIPT");
}

}  // namespace

AssembledHost AssembleHost(const HostSettings& settings) {
  TakeFileSizeLimitAsFailedWrites();
  switch (settings.display) {
    case DisplayChoice::Headless:
      return OnThisProcess(StartHeadless(settings.headless, settings.programName), false);
    case DisplayChoice::Window:
#if TYX_HAVE_WINDOW_HOST
      return OnWindow(StartWindow(settings.window));
#else
      return OnThisProcess(StartWindow(settings.window), false);
#endif
    case DisplayChoice::Terminal:
#if TYX_HAVE_TERMINAL_HOST
      return OnTerminal(settings);
#else
      return OnThisProcess(StartTerminal(settings.colours), false);
#endif
    case DisplayChoice::Door:
      return AssembleDoor(settings.door, settings.programName);
    case DisplayChoice::Automatic:
      break;
  }
  bool onTerminal = false;
  std::unique_ptr<Host> host = StartAutomatic(settings.colours, settings.window, onTerminal);
#if TYX_HAVE_WINDOW_HOST
  if (!onTerminal) return OnWindow(std::move(host));  // the other host it starts
#endif
#if TYX_HAVE_TERMINAL_HOST
  const bool consoleIsStandardOutput = onTerminal && StandardOutputIsTheTerminal();
#else
  const bool consoleIsStandardOutput = false;
#endif
  return OnThisProcess(std::move(host), consoleIsStandardOutput);
}

}  // namespace tyx
