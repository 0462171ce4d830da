#pragma once
// The full-screen inbox on the machine's console: draws the state, waits
// for a key, lets the key change the state and carries out what it asks of
// the book, until the member quits. It draws only cells and reads only
// keys, so it runs on every host the applicant's program runs on.
#include <string>

#include "inbox/inbox_book.h"
#include "machine/console.h"

namespace tyx::inbox {

// Runs until Q in the list: 0. A Ctrl-Break or the host's end ends it as
// they end any program (machine/program_exit.h).
int RunInbox(Console& console, InboxBook& book, const std::string& member);

}  // namespace tyx::inbox
