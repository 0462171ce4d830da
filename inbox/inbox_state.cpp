/*
 * Keeps the list's order, filter, search and selection consistent. The applications stay in the
 * order they were given, and `shown` holds indices into them, which Arrange rebuilds after any
 * change of search, filter or sort. The selection is a position in `shown`, so it is carried
 * across a rebuild by the application's id. Whatever moves it ends in Follow, which shifts the
 * window of visible rows to match.
 */
#include "inbox/inbox_state.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "inbox/answer_fields.h"

namespace tyx::inbox {

namespace {

// The cast to unsigned char comes first because tolower is undefined for a negative char, which
// bytes from 128 up may be.
unsigned char Folded(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

// Gives -1, 0 or 1 without regard to case. When one text begins the other the shorter sorts first:
// "ann" before "Anna".
int CompareText(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (Folded(a[i]) != Folded(b[i])) return Folded(a[i]) < Folded(b[i]) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Ages are text; those that are numbers sort as numbers, before the rest.
int CompareAge(const std::string& a, const std::string& b) {
  char* endA = nullptr;
  char* endB = nullptr;
  const long numberA = std::strtol(a.c_str(), &endA, 10);
  const long numberB = std::strtol(b.c_str(), &endB, 10);
  // A number only if strtol read to the end: "17" is one, "17 years" is not. The empty text needs
  // its own test, since its end is also '\0'. So "9" comes before "10", and both before "sixteen".
  const bool isA = !a.empty() && *endA == '\0';
  const bool isB = !b.empty() && *endB == '\0';
  if (isA && isB) return numberA == numberB ? 0 : numberA < numberB ? -1 : 1;
  if (isA != isB) return isA ? -1 : 1;
  return CompareText(a, b);
}

int Compare(SortKey key, const ApplicationSummary& a, const ApplicationSummary& b) {
  switch (key) {
    case SortKey::Received:
      return a.received == b.received ? 0 : a.received < b.received ? -1 : 1;
    case SortKey::Handle:
      return CompareText(a.record.handle, b.record.handle);
    case SortKey::Abbreviation:
      return CompareText(a.record.handleAbbreviation, b.record.handleAbbreviation);
    case SortKey::Country:
      return CompareText(a.record.country, b.record.country);
    case SortKey::Age:
      return CompareAge(a.record.age, b.record.age);
    case SortKey::ApplyingFor:
      return CompareText(a.record.applyingFor, b.record.applyingFor);
    case SortKey::Status:
      return a.status == b.status ? 0 : a.status < b.status ? -1 : 1;
    case SortKey::Votes:
      // The lead of yes over no counts first, then the number of yes votes: 5 to 2 and 3 to 0 both
      // lead by 3, and 5 to 2 ranks higher.
      if (a.yes - a.no != b.yes - b.no) return a.yes - a.no < b.yes - b.no ? -1 : 1;
      return a.yes == b.yes ? 0 : a.yes < b.yes ? -1 : 1;
  }
  return 0;
}

// Looks for `folded` at each position in the text, ignoring case. The caller must have folded it
// already, since only the text is folded here.
bool Holds(const std::string& text, const std::string& folded) {
  if (folded.empty()) return true;
  if (text.size() < folded.size()) return false;
  for (std::size_t at = 0; at + folded.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < folded.size() && Folded(text[at + i]) == static_cast<unsigned char>(folded[i])) ++i;
    if (i == folded.size()) return true;
  }
  return false;
}

// One answer has to hold the whole search; words spread over several answers do not match.
bool Matches(const ApplicationSummary& application, const std::string& folded) {
  for (const AnswerField& answer : kAnswerFields) {
    if (Holds(application.record.*answer.field, folded)) return true;
  }
  return false;
}

std::optional<std::int64_t> SelectedId(const InboxState& state) {
  const ApplicationSummary* selected = Selected(state);
  return selected ? std::optional<std::int64_t>(selected->id) : std::nullopt;
}

// Keeps the selection inside the list's window of rows.
void Follow(InboxState& state) {
  if (state.selected < state.top) state.top = state.selected;
  // Moves the window just far enough: with 20 rows and selection 25, top becomes 6 and the
  // selection is the last visible row.
  if (state.selected >= state.top + kListRows) state.top = state.selected + 1 - kListRows;
  const std::size_t most = state.shown.size() > kListRows ? state.shown.size() - kListRows : 0;
  // After the list has shrunk, this pulls the window back so that no rows are left empty while
  // applications remain above.
  state.top = std::min(state.top, most);
}

}  // namespace

InboxState StartState(const std::string& member, const Thresholds& thresholds,
                      std::vector<ApplicationSummary> applications) {
  InboxState state;
  state.member = member;
  state.thresholds = thresholds;
  state.applications = std::move(applications);
  Arrange(state);
  return state;
}

void TakeApplications(InboxState& state, std::vector<ApplicationSummary> applications) {
  // Taken before the vector is replaced, while the indices in `shown` still fit it.
  const std::optional<std::int64_t> id = SelectedId(state);
  state.applications = std::move(applications);
  // The old indices may lie beyond the new vector, and Arrange would follow them to find the
  // selection. Emptied, they make it select the first row; the loop below then restores the
  // application by id, if it is still shown.
  state.shown.clear();
  Arrange(state);
  if (!id) return;
  for (std::size_t i = 0; i < state.shown.size(); ++i) {
    if (state.applications[state.shown[i]].id == *id) {
      state.selected = i;
      Follow(state);
      return;
    }
  }
}

void Arrange(InboxState& state) {
  const std::optional<std::int64_t> id = SelectedId(state);
  std::string folded;
  // Folded once here, so Holds need not fold the search again for each answer.
  for (const char c : state.search) folded.push_back(static_cast<char>(Folded(c)));
  state.shown.clear();
  for (std::size_t i = 0; i < state.applications.size(); ++i) {
    const ApplicationSummary& application = state.applications[i];
    if (state.filter && application.status != *state.filter) continue;
    if (!Matches(application, folded)) continue;
    state.shown.push_back(i);
  }
  std::stable_sort(state.shown.begin(), state.shown.end(), [&state](std::size_t a, std::size_t b) {
    const ApplicationSummary& x = state.applications[a];
    const ApplicationSummary& y = state.applications[b];
    int order = Compare(state.sort, x, y);
    // Equal applications are ordered by id, which keeps the order the same from one rebuild to the
    // next. Descending turns this round too, so the higher id then comes first.
    if (order == 0) order = x.id < y.id ? -1 : x.id > y.id ? 1 : 0;
    return state.descending ? order > 0 : order < 0;
  });
  // The first row is the fallback when the selected application is filtered out or there was none.
  state.selected = 0;
  if (id) {
    for (std::size_t i = 0; i < state.shown.size(); ++i) {
      if (state.applications[state.shown[i]].id == *id) state.selected = i;
    }
  }
  Follow(state);
}

// Null when nothing is shown. The pointer leads into state.applications: Arrange leaves that
// vector alone, but TakeApplications replaces it and ends the pointer's use.
const ApplicationSummary* Selected(const InboxState& state) {
  if (state.selected >= state.shown.size()) return nullptr;
  return &state.applications[state.shown[state.selected]];
}

// The title bar and the C key both ask here, so the proposal shown is the one that gets confirmed.
std::optional<ApplicationStatus> Proposal(const InboxState& state, const ApplicationSummary& application) {
  return ProposedDecision(application.status, application.yes, application.no, state.thresholds);
}

void MoveSelection(InboxState& state, long rows) {
  // With an empty list `last` would be -1, and clamp is undefined when its upper bound is below
  // the lower.
  if (state.shown.empty()) return;
  const long last = static_cast<long>(state.shown.size()) - 1;
  // Signed arithmetic lets a step go below 0 before it is clamped: from 3, a step of -10 gives 0,
  // and a step of 20 among 10 rows gives 9.
  state.selected = static_cast<std::size_t>(std::clamp(static_cast<long>(state.selected) + rows, 0L, last));
  Follow(state);
}

}  // namespace tyx::inbox
