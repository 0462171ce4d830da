#pragma once
// The inbox's screens, drawn from the state alone into the 80x25 text
// screen: the list of applications, or one application shown as its
// report in the program's colours with its sources, votes, notes and
// history. Row 1 is the title bar, row 24 says what the last key did (or
// holds what is being typed), row 25 the keys.
#include <vector>

#include "inbox/inbox_state.h"
#include "inbox/screen_text.h"
#include "machine/machine.h"

namespace tyx::inbox {

// Draws the whole screen, the cursor included.
void DrawInbox(const InboxState& state, TextScreen& screen);

// The list's rows 2 to 23: the column heads and the shown applications.
void DrawList(const InboxState& state, TextScreen& screen);

// The detail's rows 2 to 23: its document from detailTop on.
void DrawDetail(const InboxState& state, TextScreen& screen);

// Everything the detail view shows of an application, a row of cells each:
// the report's 22 lines (wrapped at 80 columns), then its sources, votes,
// notes and changes.
std::vector<CellRow> DetailDocument(const ApplicationDetail& detail, const Thresholds& thresholds);

}  // namespace tyx::inbox
