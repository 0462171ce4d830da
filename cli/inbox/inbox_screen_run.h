#pragma once
// The full-screen inbox on a host: the one place that knows how the inbox
// meets the hosts. The display options are the applicant's program's, read
// by its option parser, and the host comes from its registry
// (cli/host_registry.h); the inbox then runs on the machine's console as
// the program's session would, through the one place every end passes
// (app/program_end.h).
#include <iosfwd>
#include <string>

#include "cli/inbox/inbox_arguments.h"
#include "inbox/inbox_book.h"

namespace tyx::inbox {

// The member the display says is at the keys: --member, the caller's alias
// in a door's drop file, else the login name. Empty, with `error` set, when
// a door has no drop file to say who the caller is.
std::string ScreenMember(const InboxArguments& arguments, std::string& error);

// Runs the inbox until the member quits: the exit code.
int RunInboxScreen(const InboxArguments& arguments, InboxBook& book, const std::string& member, std::ostream& errors);

}  // namespace tyx::inbox
