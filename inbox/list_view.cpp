/*
 * Draws the inbox list as a heading row and a fixed window of application rows, all computed from
 * the state. DrawList walks the window from `top`, looks each row up through `shown` and has Line
 * build it; Heads builds the titles. Both lay out their cells by kColumns, which keeps titles and
 * values aligned. Nothing here changes the state, so `shown`, `selected` and `top` must be up to
 * date before the call.
 */
#include "inbox/inbox_screen.h"
#include "inbox/utc_time.h"

#include <iterator>

namespace tyx::inbox {

namespace {

constexpr std::uint8_t kUpArrow = 0x18;
constexpr std::uint8_t kDownArrow = 0x19;
constexpr char kRecoveredMark = '\xf7';  // ≈: recovered from text

struct Column {
  const char* title;
  // Cells without the blank after them. It must leave room for the title and the sort arrow:
  // "votes" with its arrow just fills 6.
  std::size_t width;
  SortKey key;
};

// After the two marks (the member's own vote, recovered from text); each
// with a blank after it, 80 columns in all.
constexpr Column kColumns[] = {
    {"received", 10, SortKey::Received}, {"handle", 14, SortKey::Handle}, {"abbr", 5, SortKey::Abbreviation},
    {"country", 10, SortKey::Country},   {"age", 4, SortKey::Age},         {"applying", 11, SortKey::ApplyingFor},
    {"status", 8, SortKey::Status},      {"votes", 6, SortKey::Votes},
};

// A proposal from the votes goes before the stored status; `proposed` is set either way, so that
// Line can pick the matching colour.
std::string StatusText(const InboxState& state, const ApplicationSummary& application, bool& proposed) {
  const std::optional<ApplicationStatus> proposal = Proposal(state, application);
  proposed = proposal.has_value();
  if (proposal) return *proposal == ApplicationStatus::Accepted ? "accept?" : "decline?";
  return std::string(StatusName(application.status));
}

std::uint8_t StatusColour(ApplicationStatus status) {
  switch (status) {
    case ApplicationStatus::New:
      return 0x0F;
    case ApplicationStatus::Voting:
      return 0x0E;
    case ApplicationStatus::Accepted:
      return 0x0A;
    case ApplicationStatus::Declined:
      return 0x0C;
  }
  return kRowColour;
}

CellRow Heads(const InboxState& state) {
  CellRow row;
  Append(row, "    ", kHeadingColour);
  for (const Column& column : kColumns) {
    std::string title = column.title;
    // The arrow joins the title before fitting, so the columns after it do not shift.
    if (column.key == state.sort) title += static_cast<char>(state.descending ? kDownArrow : kUpArrow);
    Append(row, Fitted(title, column.width) + " ", kHeadingColour);
  }
  return row;
}

CellRow Line(const InboxState& state, const ApplicationSummary& application, bool selected) {
  // Selection overrides every cell's own colour, which makes the bar unbroken across the row.
  const auto colour = [selected](std::uint8_t own) { return selected ? kSelectedColour : own; };
  CellRow row;
  Append(row, " ", colour(kRowColour));
  Append(row, application.ownVote ? (*application.ownVote ? "Y" : "N") : " ", colour(kMarkColour));
  Append(row, std::string(1, application.recovered ? kRecoveredMark : ' ') + " ", colour(kRowColour));
  const ApplicationRecord& r = application.record;
  bool proposed = false;
  const std::string status = StatusText(state, application, proposed);
  const std::string votes = std::to_string(application.yes) + "/" + std::to_string(application.no);
  // In the order of kColumns, since the loop below pairs cell and column by index; a new or moved
  // column must change both.
  const std::string cells[] = {ShortTime(application.received).substr(0, 10), r.handle, r.handleAbbreviation,
                               r.country, r.age, r.applyingFor, status, votes};
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    std::uint8_t own = kAnswerColour;
    if (kColumns[i].key == SortKey::Received || kColumns[i].key == SortKey::Votes) own = kRowColour;
    if (kColumns[i].key == SortKey::Status) own = proposed ? kProposalColour : StatusColour(application.status);
    Append(row, Fitted(cells[i], kColumns[i].width) + " ", colour(own));
  }
  return row;
}

}  // namespace

void DrawList(const InboxState& state, TextScreen& screen) {
  PutRow(screen, 1, Heads(state));
  for (int i = 0; i < kListRows; ++i) {
    // With `top` 5, i = 0 draws shown[5] on screen row 2, and i = 20 draws shown[25] on row 22.
    const std::size_t index = state.top + static_cast<std::size_t>(i);
    CellRow row;
    if (index < state.shown.size()) {
      // `selected` is a place in `shown`, not in `applications`, so it is compared with `index`
      // before the lookup.
      row = Line(state, state.applications[state.shown[index]], index == state.selected);
      PutRow(screen, 2 + i, row, index == state.selected ? kSelectedColour : kRowColour);
      continue;
    }
    // The hint stands on the window's second row and tells an empty inbox from a filter or search
    // that matches nothing.
    if (i == 1 && state.shown.empty()) {
      Append(row, state.applications.empty()
                      ? "   The inbox is empty: collect applications with  tyx-inbox collect PATH..."
                      : "   No application is shown: F changes the filter, / the search.",
             kRowColour);
    }
    PutRow(screen, 2 + i, row);
  }
}

}  // namespace tyx::inbox
