#pragma once
// Everything the inbox's screens show, in one value: the applications as
// the book lists them, which of them are shown and in what order, the one
// selection both views share, and what is being typed. A screen is drawn
// from this alone (inbox_screen.h) and a key turns it into the next
// (inbox_keys.h), so both are tested without a host.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "inbox/applications.h"
#include "inbox/decision_rule.h"

namespace tyx::inbox {

enum class InboxView { List, Detail };
enum class InboxMode { Browse, Note, Search, Decide };
enum class SortKey { Received, Handle, Abbreviation, Country, Age, ApplyingFor, Status, Votes };

inline constexpr int kScreenRows = 25;
inline constexpr int kListRows = 21;    // rows 3 to 23 of the list
inline constexpr int kDetailRows = 22;  // rows 2 to 23 of the detail
inline constexpr std::size_t kLongestTyped = 200;  // a note or search as typed

struct InboxState {
  std::string member;  // UTF-8
  Thresholds thresholds;
  std::vector<ApplicationSummary> applications;
  std::vector<std::size_t> shown;  // into applications: filtered, searched, sorted
  SortKey sort = SortKey::Received;
  bool descending = true;  // newest first
  std::optional<ApplicationStatus> filter;
  std::string search;  // code page 437, matched in any letter case in every answer
  InboxView view = InboxView::List;
  InboxMode mode = InboxMode::Browse;
  std::size_t selected = 0;  // into shown
  std::size_t top = 0;       // the first shown row of the list
  std::optional<ApplicationDetail> detail;  // the selected application's, in the detail view
  int detailTop = 0;
  std::string typed;    // code page 437: the note or search being typed
  std::string message;  // code page 437: what the last key did
};

// A state for `member` showing these applications.
InboxState StartState(const std::string& member, const Thresholds& thresholds,
                      std::vector<ApplicationSummary> applications);

// New applications from the book; the selection stays on the same one.
void TakeApplications(InboxState& state, std::vector<ApplicationSummary> applications);

// Filters, searches and sorts `applications` into `shown` anew, keeping the
// selected application selected where it is still shown.
void Arrange(InboxState& state);

// The selected application, or null when none is shown.
const ApplicationSummary* Selected(const InboxState& state);

// What the votes propose for an application.
std::optional<ApplicationStatus> Proposal(const InboxState& state, const ApplicationSummary& application);

// Moves the selection by `rows` (clamped) and keeps it in the list's window.
void MoveSelection(InboxState& state, long rows);

}  // namespace tyx::inbox
