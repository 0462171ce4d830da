// tyx-inbox: the TyX group's inbox of applications.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/inbox/inbox_arguments.h"
#include "cli/inbox/inbox_commands.h"
#include "cli/inbox/inbox_places.h"
#include "cli/inbox/inbox_screen_run.h"
#include "inbox/inbox_rules.h"
#include "machine/program_exit.h"

// Help, version and usage errors end here before any inbox is touched; otherwise a command goes to
// RunInboxCommand and the lack of one to RunInboxScreen.
int main(int argc, char** argv) {
  using namespace tyx;
  using namespace tyx::inbox;
  const ParsedInboxArguments parsed = ParseInboxArguments(std::vector<std::string>(argv + 1, argv + argc));
  std::cerr << parsed.errors;
  if (!parsed.output.empty()) {
    std::cout << parsed.output << std::flush;
    // The flush brings a full disk or closed output to light here. EIO stands in when errno holds
    // no reason.
    if (!std::cout) {
      std::cerr << "tyx-inbox: cannot write to standard output: " << std::strerror(errno ? errno : EIO) << '\n';
      return kExitOutputFailed;
    }
  }
  if (parsed.exitCode) return *parsed.exitCode;
  const InboxArguments& arguments = parsed.arguments;

  std::string error;
  const std::string member = arguments.member.value_or(LoginName());
  // Checked for commands alone: the screen is handed the arguments, not this name, because in a
  // door the caller's alias may take its place.
  if (arguments.command != Command::Screen) error = WhyMemberRefused(member);
  if (!error.empty()) {
    std::cerr << "tyx-inbox: " << error << '\n';
    return kExitUsage;
  }
  std::string database;
  try {
    // Folders are made just for the two commands that may create an inbox, and not for a path
    // given with --db.
    database = arguments.database ? *arguments.database
                                  : DefaultDatabasePath(arguments.command == Command::Collect ||
                                                        arguments.command == Command::Thresholds);
  } catch (const std::exception& failure) {
    std::cerr << "tyx-inbox: " << failure.what() << '\n';
    return kExitNoInput;
  }

  if (arguments.command != Command::Screen) {
    const int code = RunInboxCommand(arguments, member, database, std::cout, std::cerr,
                                     isatty(STDERR_FILENO) ? &std::cerr : nullptr);
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "tyx-inbox: cannot write to standard output: " << std::strerror(errno ? errno : EIO) << '\n';
      // A failed command keeps its own code; the output's failure counts only after a success.
      return code ? code : kExitOutputFailed;
    }
    return code;
  }
  return RunInboxScreen(arguments, database, std::cerr);
}
