#pragma once
// Where the inbox lives and who is using it: the database's default place
// in the member's data folder (the XDG base directories), and the member's
// name from the login, or on a board from the drop file.
#include <optional>
#include <string>

namespace tyx::inbox {

// $XDG_DATA_HOME/tyx-inbox/inbox.sqlite, or ~/.local/share/... without it
// (an XDG_DATA_HOME that is not an absolute path is ignored, as the
// specification of the base directories says). Makes the folder (mode
// 0700) when `make`. Throws std::runtime_error saying why it cannot.
std::string DefaultDatabasePath(bool make);

// The login name of the process's user.
std::string LoginName();

// The caller's alias (else real name) in a board's drop file, or the drop
// file in a folder, as UTF-8; nothing when it cannot be read.
std::optional<std::string> DropFileMember(const std::string& dropFile);

}  // namespace tyx::inbox
