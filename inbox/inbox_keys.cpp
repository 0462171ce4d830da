/*
 * Turns one key press into a change of the screen's state or a request for the caller to carry out
 * on the book. HandleKey looks at the mode first: text entry goes to Typing and a pending decision
 * to Deciding, so one letter can mean different things; in Browse mode it handles the key itself.
 * Nothing here reads or writes the book, and a key that needs nothing from it returns a request of
 * kind None. An Open request carries just the id, so the caller has to put the detail into the
 * state before the next drawing.
 */
#include "inbox/inbox_keys.h"

#include <algorithm>
#include <cctype>

#include "inbox/inbox_screen.h"
#include "machine/cp437.h"
#include "machine/pc_keys.h"

namespace tyx::inbox {

namespace {

constexpr std::uint8_t kScanUp = PcScanCode("Up");
constexpr std::uint8_t kScanDown = PcScanCode("Down");
constexpr std::uint8_t kScanPageUp = PcScanCode("PgUp");
constexpr std::uint8_t kScanPageDown = PcScanCode("PgDn");
constexpr std::uint8_t kScanHome = PcScanCode("Home");
constexpr std::uint8_t kScanEnd = PcScanCode("End");
constexpr std::uint8_t kScanF5 = PcScanCode("F5");
constexpr std::uint8_t kCtrlL = CtrlCode('L');

using Kind = InboxRequest::Kind;

InboxRequest Request(Kind kind, std::int64_t id = 0) {
  InboxRequest request;
  request.kind = kind;
  request.id = id;
  return request;
}

// Lower-cased, so Y and y are one command. An extended key gives '\0', which matches none of the
// letters.
char Letter(const KeyPress& key) {
  return key.scanCode ? '\0' : static_cast<char>(std::tolower(key.code));
}

// Typing a note or a search: the line editor's keys.
InboxRequest Typing(InboxState& state, const KeyPress& key) {
  if (key.scanCode) return {};
  if (key.code == kKeyEscape) {
    state.mode = InboxMode::Browse;
    state.typed.clear();
    state.message.clear();
    return {};
  }
  if (key.code == kKeyBackspace) {
    if (!state.typed.empty()) state.typed.pop_back();
    return {};
  }
  if (key.code >= 32) {
    // At kLongestTyped bytes further characters are dropped and the text so far stays.
    if (state.typed.size() < kLongestTyped) state.typed.push_back(static_cast<char>(key.code));
    return {};
  }
  if (key.code != kKeyEnter) return {};
  // Read before the mode is reset, since it decides below whether the text is a search or a note.
  const InboxMode mode = state.mode;
  std::string typed = std::move(state.typed);
  state.typed.clear();
  state.mode = InboxMode::Browse;
  if (mode == InboxMode::Search) {
    state.search = std::move(typed);
    Arrange(state);
    state.message = state.search.empty() ? "Showing every application." : "";
    return {};
  }
  const ApplicationSummary* selected = Selected(state);
  // A note of nothing but spaces ends here, without a request to the book.
  if (!selected || typed.find_first_not_of(' ') == std::string::npos) {
    state.message = "No note was written.";
    return {};
  }
  InboxRequest request = Request(Kind::Note, selected->id);
  // The text was typed as code page 437 bytes, and the request carries UTF-8. A search stays in
  // the typed bytes, because it is compared byte by byte with the answers.
  request.note = Cp437ToUtf8(typed);
  return request;
}

// Stays in Decide mode until one of the four letters or Escape comes; other keys change nothing. N
// means the status New here, not a no vote.
InboxRequest Deciding(InboxState& state, const KeyPress& key) {
  const ApplicationSummary* selected = Selected(state);
  const char letter = Letter(key);
  const auto status = letter == 'n'   ? std::optional(ApplicationStatus::New)
                      : letter == 'v' ? std::optional(ApplicationStatus::Voting)
                      : letter == 'a' ? std::optional(ApplicationStatus::Accepted)
                      : letter == 'd' ? std::optional(ApplicationStatus::Declined)
                                      : std::nullopt;
  if (!status && key.code != kKeyEscape) return {};
  state.mode = InboxMode::Browse;
  state.message.clear();
  if (!status || !selected) return {};
  InboxRequest request = Request(Kind::Decide, selected->id);
  request.status = *status;
  return request;
}

// Scrolls the detail by `rows`, within its document.
void Scroll(InboxState& state, int rows) {
  int length = 0;
  if (state.detail) length = static_cast<int>(DetailDocument(*state.detail, state.thresholds).size());
  // The furthest top row that still fills the view: a document of 50 rows in a view of 22 gives
  // 28. A shorter document, or no detail at all, gives 0.
  const int most = std::max(0, length - kDetailRows);
  state.detailTop = std::clamp(state.detailTop + rows, 0, most);
}

InboxRequest OpenSelected(InboxState& state) {
  const ApplicationSummary* selected = Selected(state);
  if (!selected) return {};
  // The scroll position belonged to the document shown before, so the next one starts at its top.
  state.detailTop = 0;
  return Request(Kind::Open, selected->id);
}

}  // namespace

InboxRequest HandleKey(InboxState& state, const KeyPress& key) {
  if (state.mode == InboxMode::Note || state.mode == InboxMode::Search) return Typing(state, key);
  if (state.mode == InboxMode::Decide) return Deciding(state, key);
  // A message lasts until the next key in Browse mode.
  state.message.clear();
  const bool detail = state.view == InboxView::Detail;
  const ApplicationSummary* selected = Selected(state);

  // Another member's changes, read again.
  if (key.code == kCtrlL || key.scanCode == kScanF5) return Request(Kind::Reload);
  if (key.scanCode) {
    const std::uint8_t scan = *key.scanCode;
    if (scan == kScanUp || scan == kScanDown) {
      const std::size_t before = state.selected;
      MoveSelection(state, scan == kScanUp ? -1 : 1);
      // At either end of the list the selection stays put, so the detail is not read again and
      // keeps its scroll position. OpenSelected looks the selection up afresh, because `selected`
      // still points at the application before the move.
      if (detail && state.selected != before) return OpenSelected(state);
    } else if (detail) {
      // A page is one row less than the view, so one row of the old page stays visible.
      if (scan == kScanPageUp) Scroll(state, -(kDetailRows - 1));
      if (scan == kScanPageDown) Scroll(state, kDetailRows - 1);
      if (scan == kScanHome) state.detailTop = 0;
      // A step far beyond the document is enough: Scroll clamps it to the last full view.
      if (scan == kScanEnd) Scroll(state, 1 << 20);
    } else {
      if (scan == kScanPageUp) MoveSelection(state, -kListRows);
      if (scan == kScanPageDown) MoveSelection(state, kListRows);
      if (scan == kScanHome) MoveSelection(state, -(1L << 40));
      if (scan == kScanEnd) MoveSelection(state, 1L << 40);
    }
    return {};
  }

  const char letter = Letter(key);
  if (key.code == kKeyEnter) {
    if (detail) {
      state.view = InboxView::List;
      return {};
    }
    if (!selected) return {};
    state.view = InboxView::Detail;
    return OpenSelected(state);
  }
  // Both keys lead from the detail back to the list. In the list Q quits, while Escape drops the
  // search if there is one.
  if (key.code == kKeyEscape || letter == 'q') {
    if (detail) {
      state.view = InboxView::List;
    } else if (letter == 'q') {
      return Request(Kind::Quit);
    } else if (!state.search.empty()) {
      state.search.clear();
      Arrange(state);
      state.message = "Showing every application.";
    }
    return {};
  }
  if (letter == 'y' || letter == 'n') {
    if (!selected) return {};
    InboxRequest request = Request(Kind::Vote, selected->id);
    request.yes = letter == 'y';
    return request;
  }
  if (letter == 'e') {
    if (!selected) return {};
    state.mode = InboxMode::Note;
    state.typed.clear();
    return {};
  }
  if (letter == 'd') {
    if (selected) state.mode = InboxMode::Decide;
    return {};
  }
  if (letter == 'c') {
    if (!selected) return {};
    // Confirming decides what the votes propose at the state's thresholds; without a proposal it
    // explains what is needed and makes no request.
    const std::optional<ApplicationStatus> proposal = Proposal(state, *selected);
    if (!proposal) {
      state.message = "The votes propose nothing yet (" + std::to_string(state.thresholds.yes) + " yes or " +
                      std::to_string(state.thresholds.no) + " no are needed).";
      return {};
    }
    InboxRequest request = Request(Kind::Decide, selected->id);
    request.status = *proposal;
    return request;
  }
  // Sorting, filtering and searching work in the list alone.
  if (detail) return {};
  if (letter == 'o') {
    // For Votes the sum equals the modulus, which gives 0 and starts the round again. A sort key
    // placed after Votes would never come up.
    state.sort = static_cast<SortKey>((static_cast<int>(state.sort) + 1) % (static_cast<int>(SortKey::Votes) + 1));
    // A new sort key sets its own direction, whatever R did before.
    state.descending = state.sort == SortKey::Received || state.sort == SortKey::Votes;
    Arrange(state);
  } else if (letter == 'r') {
    state.descending = !state.descending;
    Arrange(state);
  } else if (letter == 'f') {
    // Goes from no filter to New, then status by status to Declined, then back to no filter. The
    // step by 1 needs consecutive values with Declined last.
    if (!state.filter) {
      state.filter = ApplicationStatus::New;
    } else if (*state.filter == ApplicationStatus::Declined) {
      state.filter.reset();
    } else {
      state.filter = static_cast<ApplicationStatus>(static_cast<int>(*state.filter) + 1);
    }
    Arrange(state);
  } else if (key.code == '/') {
    state.mode = InboxMode::Search;
    // The present search is offered for editing; Enter replaces it and Escape leaves it as it was.
    state.typed = state.search;
  }
  return {};
}

}  // namespace tyx::inbox
