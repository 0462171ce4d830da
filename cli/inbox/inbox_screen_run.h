#pragma once
// The full-screen inbox on a host: the hosts' options (cli/host_options.h)
// read from the display options given, the host from the registry, and the
// inbox run on it as a program's session (RunAssembled).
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
