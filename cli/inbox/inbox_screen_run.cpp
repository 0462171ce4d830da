#include "cli/inbox/inbox_screen_run.h"

#include <ostream>

#include "app/program_end.h"
#include "cli/host_registry.h"
#include "cli/inbox/inbox_commands.h"
#include "cli/inbox/inbox_places.h"
#include "cli/options.h"
#include "inbox/inbox_program.h"
#include "inbox/inbox_rules.h"
#include "inbox/store/inbox_store.h"
#include "machine/console.h"
#include "machine/escaped_text.h"
#include "machine/program_exit.h"

namespace tyx::inbox {

namespace {

// The display options as the applicant's program reads them; its messages
// name this program.
ParsedOptions DisplayOptions(const InboxArguments& arguments) {
  ParsedOptions parsed = ParseOptions(arguments.display);
  const std::string theirs = "tyx-apply: ";
  for (std::size_t at = parsed.errors.find(theirs); at != std::string::npos; at = parsed.errors.find(theirs, at)) {
    parsed.errors.replace(at, theirs.size(), "tyx-inbox: ");
  }
  if (!parsed.exitCode && parsed.options.door.reports) {
    parsed.exitCode = kExitUsage;
    parsed.errors = "tyx-inbox: --reports is for the applicant's program; the inbox writes no reports\n";
  }
  if (!parsed.exitCode && parsed.options.showVersion) parsed.exitCode = 0;
  return parsed;
}

// The member at the keys, or why none can be named.
// A door without a drop file would be the door on a telnet port, open to
// anyone: the inbox is a door only on a board, which knows its callers.
std::string ScreenMember(const InboxArguments& arguments, const Options& options, std::string& error) {
  if (options.display == DisplayChoice::Door && !options.door.dropFile) {
    error = "the inbox as a door needs the board's drop file (--dropfile), which says who the member is";
    return {};
  }
  if (arguments.member) return *arguments.member;
  if (options.display != DisplayChoice::Door) return LoginName();
  if (auto alias = DropFileMember(*options.door.dropFile)) return *alias;
  error = "the drop file " + QuotedText(*options.door.dropFile) + " names no caller";
  return {};
}

}  // namespace

int RunInboxScreen(const InboxArguments& arguments, const std::string& database, std::ostream& errors) {
  const ParsedOptions parsed = DisplayOptions(arguments);
  if (parsed.exitCode) {
    errors << parsed.errors;
    return *parsed.exitCode;
  }
  std::string error;
  const std::string member = ScreenMember(arguments, parsed.options, error);
  if (error.empty()) error = WhyMemberRefused(member);
  if (!error.empty()) {
    errors << "tyx-inbox: " << error << '\n';
    return kExitUsage;
  }
  try {
    InboxStore store(database, false);
    AssembledHost parts;
    try {
      parts = AssembleHost(parsed.options);
    } catch (const HostUnavailable& unavailable) {
      if (*unavailable.what()) errors << "tyx-inbox: " << unavailable.what() << '\n';
      return kExitUsage;
    }
    Machine machine;
    Console console(machine, *parts.host);
    return RunToEnd(*parts.host, machine, [&] { return RunInbox(console, store, member); });
  } catch (const InboxError& failure) {
    errors << "tyx-inbox: " << failure.what() << '\n';
    return ExitCodeFor(failure);
  }
}

}  // namespace tyx::inbox
