#include "cli/inbox/inbox_screen_run.h"

#include <ostream>

#include "app/program_end.h"
#include "cli/host_registry.h"
#include "cli/inbox/inbox_places.h"
#include "cli/options.h"
#include "inbox/inbox_program.h"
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

}  // namespace

std::string ScreenMember(const InboxArguments& arguments, std::string& error) {
  if (arguments.member) return *arguments.member;
  const ParsedOptions parsed = DisplayOptions(arguments);
  if (!parsed.exitCode && parsed.options.display == DisplayChoice::Door) {
    if (!parsed.options.door.dropFile) {
      error = "the inbox as a door needs the board's drop file (--dropfile), which says who the member is";
      return {};
    }
    if (auto alias = DropFileMember(*parsed.options.door.dropFile)) return *alias;
    error = "the drop file " + QuotedText(*parsed.options.door.dropFile) + " names no caller";
    return {};
  }
  return LoginName();
}

int RunInboxScreen(const InboxArguments& arguments, InboxBook& book, const std::string& member, std::ostream& errors) {
  const ParsedOptions parsed = DisplayOptions(arguments);
  if (parsed.exitCode) {
    errors << parsed.errors;
    return *parsed.exitCode;
  }
  AssembledHost parts;
  try {
    parts = AssembleHost(parsed.options);
  } catch (const HostUnavailable& error) {
    if (*error.what()) errors << "tyx-inbox: " << error.what() << '\n';
    return kExitUsage;
  }
  Machine machine;
  Console console(machine, *parts.host);
  return RunToEnd(*parts.host, machine, [&] { return RunInbox(console, book, member); });
}

}  // namespace tyx::inbox
