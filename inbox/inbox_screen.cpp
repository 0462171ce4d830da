/*
 * Composes the whole screen from the state without changing it: title bar, list or detail, message
 * row and key bar, then the cursor. The mode decides what the message row holds, and the view
 * decides what fills the middle. MessageRow also reports where typing goes, so it has to run
 * before the cursor is placed. Text is in code page 437, one byte to a cell, which lets string
 * lengths serve as column counts.
 */
#include "inbox/inbox_screen.h"

#include <algorithm>

namespace tyx::inbox {

namespace {

constexpr char kDot = '\xfa';  // ·

std::string FilterName(const InboxState& state) {
  return state.filter ? std::string(StatusName(*state.filter)) : "all";
}

CellRow TitleBar(const InboxState& state) {
  std::string title = " TyX inbox " + std::string(1, kDot) + " ";
  if (state.view == InboxView::Detail && Selected(state)) {
    // The handle gets at most 20 cells, which leaves room for the status and votes.
    const ApplicationSummary& a = *Selected(state);
    title = " #" + std::to_string(a.id) + "  " + Fitted(a.record.handle, std::min<std::size_t>(a.record.handle.size(), 20)) + " " + kDot + " " +
             std::string(StatusName(a.status)) + " " + kDot + " " + std::to_string(a.yes) + " yes " +
             std::to_string(a.no) + " no";
    // The std::string comes first on purpose: a bare " " + kDot would add a number to a pointer
    // instead of joining text.
    if (a.ownVote) title += std::string(" ") + kDot + " you: " + (*a.ownVote ? "yes" : "no");
    if (const auto proposal = Proposal(state, a)) {
      title += std::string(" ") + kDot + " proposed: " + std::string(StatusName(*proposal)) + " (C)";
    }
  } else {
    title += std::to_string(state.shown.size()) + " of " + std::to_string(state.applications.size()) +
             " applications " + kDot + " " + FilterName(state);
    if (!state.search.empty()) title += std::string(" ") + kDot + " find \"" + state.search + "\"";
  }
  const std::string member = " " + Cp437Of(state.member) + " ";
  // Title and name share the row: a member text of 5 bytes leaves the title 75 of 80 columns, and
  // one of 30 is cut to 20 and leaves 60. The 20 here and in the substr below must agree.
  title = Fitted(title, kTextColumns - std::min<std::size_t>(member.size(), 20));
  CellRow row;
  Append(row, title + member.substr(0, 20), kBarColour);
  return row;
}

// Row 24: what is typed, the decision's choices, or the last key's message.
CellRow MessageRow(const InboxState& state, int& cursorColumn) {
  CellRow row;
  // Stays -1 unless text is being typed, which tells DrawInbox to put the cursor elsewhere.
  cursorColumn = -1;
  const auto typing = [&](const std::string& prompt) {
    Append(row, prompt, kHeadingColour);
    // One column is kept for the cursor: 80 - 1 - 7 for " Note: " gives 72. Of 100 typed bytes the
    // last 72 are shown, so the end being edited stays in view.
    const std::size_t room = kTextColumns - 1 - prompt.size();
    const std::string shown =
        state.typed.size() > room ? state.typed.substr(state.typed.size() - room) : state.typed;
    Append(row, shown, kAnswerColour);
    cursorColumn = static_cast<int>(row.size());
  };
  switch (state.mode) {
    case InboxMode::Note:
      typing(" Note: ");
      break;
    case InboxMode::Search:
      typing(" Find: ");
      break;
    case InboxMode::Decide: {
      const ApplicationSummary* a = Selected(state);
      Append(row, " Decide #" + std::to_string(a ? a->id : 0) + ":  ", kHeadingColour);
      // The first character of each choice is its key, drawn in its own colour; the letters must
      // match those Deciding accepts.
      for (const char* choice : {"N new", "V voting", "A accepted", "D declined"}) {
        Append(row, std::string(choice, 1), kMessageColour);
        Append(row, std::string(choice + 1) + "  ", kRowColour);
      }
      Append(row, "Esc no change", kRowColour);
      break;
    }
    case InboxMode::Browse:
      Append(row, " " + state.message, kMessageColour);
      break;
  }
  return row;
}

CellRow Keys(const InboxState& state) {
  if (state.mode == InboxMode::Note || state.mode == InboxMode::Search) {
    return KeyBar({{"Enter", "done"}, {"Backspace", "erase"}, {"Esc", "cancel"}});
  }
  // Sort, filter and find are left out here because HandleKey ignores them in the detail view.
  if (state.view == InboxView::Detail) {
    return KeyBar({{"\x18\x19", "other"}, {"PgUp/PgDn", "scroll"}, {"Y/N", "vote"}, {"E", "note"},
                   {"D", "decide"}, {"C", "confirm"}, {"Esc", "list"}});
  }
  return KeyBar({{"\x11\xd9", "read"}, {"Y/N", "vote"}, {"E", "note"}, {"D", "decide"}, {"C", "confirm"},
                 {"O/R", "sort"}, {"F", "filter"}, {"/", "find"}, {"Q", "quit"}});
}

}  // namespace

void DrawInbox(const InboxState& state, TextScreen& screen) {
  PutRow(screen, 0, TitleBar(state), kBarColour);
  if (state.view == InboxView::Detail) {
    DrawDetail(state, screen);
  } else {
    DrawList(state, screen);
  }
  int cursorColumn = -1;
  PutRow(screen, kScreenRows - 2, MessageRow(state, cursorColumn));
  PutRow(screen, kScreenRows - 1, Keys(state), kBarColour);
  // The cursor where the typing goes, else at the start of the selection.
  if (cursorColumn >= 0) {
    screen.cursorColumn = std::min(cursorColumn, kTextColumns - 1);
    screen.cursorRow = kScreenRows - 2;
  } else if (state.view == InboxView::List && !state.shown.empty()) {
    screen.cursorColumn = 0;
    // Rows count from 0: the title is row 0, the column heads row 1, the first application row 2.
    // With selected 30 and top 12 the cursor is on row 20. The unsigned difference needs top to be
    // no greater than selected, which Follow ensures.
    screen.cursorRow = 2 + static_cast<int>(state.selected - state.top);
  } else {
    screen.cursorColumn = 0;
    screen.cursorRow = 0;
  }
}

}  // namespace tyx::inbox
