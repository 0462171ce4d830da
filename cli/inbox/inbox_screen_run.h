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

namespace tyx::inbox {

// Runs the inbox on the database at `database` until the member quits: the
// exit code. The member is --member, the caller's alias in a door's drop
// file, else the login name; a door without a drop file, which could not
// say who the caller is, is refused.
int RunInboxScreen(const InboxArguments& arguments, const std::string& database, std::ostream& errors);

}  // namespace tyx::inbox
