/*
 * Turns the inbox's display options, database path and member into one full-screen session and its
 * exit code. A single error string carries the first refusal through reading the options, naming
 * the member and checking that name, and each later step runs only while it is empty. Only after
 * that is the store opened and then the host assembled, so a usage mistake reaches neither. An
 * InboxError from opening or running gets its exit code from ExitCodeFor instead of the usage
 * code.
 */
#include "cli/inbox/inbox_screen_run.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/host_options.h"
#include "cli/host_registry.h"
#include "cli/inbox/inbox_commands.h"
#include "cli/inbox/inbox_places.h"
#include "inbox/inbox_program.h"
#include "inbox/inbox_rules.h"
#include "inbox/store/inbox_store.h"
#include "machine/escaped_text.h"
#include "machine/program_exit.h"
#include "machine/session.h"

namespace tyx::inbox {

namespace {

constexpr const char* kProgramName = "tyx-inbox";

// The hosts' settings from the display options, or what is wrong with them.
std::string TakeDisplay(const std::vector<std::string>& display, HostSettings& settings) {
  CLI::App app{"", kProgramName};
  app.allow_extras();
  HostArguments hosts;
  AddHostOptions(app, hosts);
  // CLI11 takes a vector of arguments from its back, so {"--scale", "integer"} must be handed over
  // as {"integer", "--scale"}.
  std::vector<std::string> reversed(display.rbegin(), display.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    return EscapedText(error.what());
  }
  // allow_extras lets unknown words through the parse, so they are refused here, before any
  // setting is taken; only the first is named.
  if (!app.remaining().empty()) return "there is no option " + EscapedText(app.remaining().front());
  if (std::string error = TakeHostOptions(hosts, settings); !error.empty()) return error;
  if (settings.door.reports) return "--reports is for the applicant's program; the inbox writes no reports";
  settings.programName = kProgramName;
  return {};
}

// The member at the keys, or why none can be named. A door without a drop
// file would be the door on a telnet port, open to anyone: the inbox is a
// door only on a board, which knows its callers.
std::string ScreenMember(const InboxArguments& arguments, const HostSettings& settings, std::string& error) {
  // Tested before --member, so naming a member does not open a door without a drop file. The
  // dereference of dropFile below relies on it too.
  if (settings.display == DisplayChoice::Door && !settings.door.dropFile) {
    error = "the inbox as a door needs the board's drop file (--dropfile), which says who the member is";
    return {};
  }
  if (arguments.member) return *arguments.member;
  if (settings.display != DisplayChoice::Door) return LoginName();
  if (auto alias = DropFileMember(*settings.door.dropFile)) return *alias;
  error = "the drop file " + QuotedText(*settings.door.dropFile) + " names no caller";
  return {};
}

}  // namespace

int RunInboxScreen(const InboxArguments& arguments, const std::string& database, std::ostream& errors) {
  HostSettings settings;
  std::string error = TakeDisplay(arguments.display, settings);
  const std::string member = error.empty() ? ScreenMember(arguments, settings, error) : std::string();
  if (error.empty()) error = WhyMemberRefused(member);
  if (!error.empty()) {
    errors << kProgramName << ": " << error << "\nRun with --help for the commands and options.\n";
    return kExitUsage;
  }
  try {
    // Declared before the host's parts and so destroyed after them; the session's lambda holds the
    // store by reference.
    InboxStore store(database, false);
    AssembledHost parts;
    try {
      parts = AssembleHost(settings);
    } catch (const HostUnavailable& unavailable) {
      // An empty message prints nothing, but the exit code stays the same.
      if (*unavailable.what()) errors << kProgramName << ": " << unavailable.what() << '\n';
      return kExitUsage;
    }
    const SessionEntry entry{kProgramName, [&](Session& session) { return RunInbox(session.console(), store, member); }};
    return RunAssembled(parts, {}, entry);
  } catch (const InboxError& failure) {
    errors << kProgramName << ": " << failure.what() << '\n';
    return ExitCodeFor(failure);
  }
}

}  // namespace tyx::inbox
