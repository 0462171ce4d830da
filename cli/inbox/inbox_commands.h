#pragma once
// tyx-inbox's commands for scripts and the shell: collect, list, show,
// vote, note, decide, export and thresholds, with the same rules as the
// screen (they are the database's). Answers are printed as the program's
// screen shows their code page 437 bytes, outside text made plain
// (inbox/plain_text.h): nothing an applicant typed reaches a terminal raw.
#include <iosfwd>
#include <string>

#include "cli/inbox/inbox_arguments.h"
#include "inbox/inbox_book.h"

namespace tyx::inbox {

inline constexpr int kExitRefused = 65;    // against the rules, no such application, not an inbox
inline constexpr int kExitNoInput = 66;    // a path to collect is not there, no inbox yet
inline constexpr int kExitDiskFailed = 74; // a full disk, another failure of the disk
inline constexpr int kExitBusy = 75;       // another member kept the inbox busy too long
inline constexpr int kExitReadOnly = 77;   // the inbox may not be written

// The exit code for an InboxError.
int ExitCodeFor(const InboxError& error);

// Runs a command (not the screen): its exit code. What it says goes to
// `out`, errors to `errors`; `progress` is for a long collect's progress
// line (a terminal), or null.
int RunInboxCommand(const InboxArguments& arguments, const std::string& member, const std::string& database,
                    std::ostream& out, std::ostream& errors, std::ostream* progress);

}  // namespace tyx::inbox
