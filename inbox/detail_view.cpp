/*
 * Builds the detail page as one list of coloured rows, then shows the part of it that fits the
 * screen. DetailDocument sets out the report, its sources, votes, notes and history, and passes
 * long lines through Wrapped, so a position in the list is a screen row and not a line of the
 * report. DrawDetail builds the list anew on each call and copies the rows from state.detailTop
 * on.
 */
#include <algorithm>

#include "inbox/inbox_screen.h"
#include "inbox/report_layout.h"
#include "inbox/utc_time.h"

namespace tyx::inbox {

namespace {

constexpr char kArrow = '\x1a';  // →
constexpr std::size_t kIndent = 11;

CellRow Text(std::string_view bytes, std::uint8_t attribute = kRowColour) {
  CellRow row;
  Append(row, bytes, attribute);
  return row;
}

// One row may become several here, so text of unknown length goes through this function; fixed
// short rows are pushed directly.
void Add(std::vector<CellRow>& document, const CellRow& row, std::size_t indent = kIndent) {
  for (CellRow& part : Wrapped(row, indent)) document.push_back(std::move(part));
}

void Heading(std::vector<CellRow>& document, const std::string& title) {
  document.push_back({});
  document.push_back(Text(title, kHeadingColour));
}

// A negative size stands for unknown, the -1 that ReadEntries stores.
std::string SizeText(std::int64_t size) { return size < 0 ? "size unknown" : std::to_string(size) + " bytes"; }

}  // namespace

std::vector<CellRow> DetailDocument(const ApplicationDetail& detail, const Thresholds& thresholds) {
  std::vector<CellRow> document;
  for (const ReportLinePart& line : ReportLayout(detail.summary.record)) {
    CellRow row;
    Append(row, line.before, kLabelColour);
    Append(row, line.answer, kAnswerColour);
    Append(row, line.after, kLabelColour);
    // No indent, so the continuation of a wrapped report line starts at the left edge.
    Add(document, row, 0);
  }

  Heading(document, "Sources");
  for (const SourceEntry& source : detail.sources) {
    Add(document, Text("  " + Fitted(source.kind, 8) + Cp437Of(source.path) +
                       (source.inside.empty() ? "" : ": " + Cp437Of(source.inside))));
    // A time of 0 means that none is known, and is not printed as a date in 1970.
    std::string when = std::string(kIndent, ' ') + (source.time ? ShortTime(source.time) : "time unknown");
    if (source.recovered) {
      when += "  recovered from text" + (source.undone.empty() ? "" : " (" + source.undone + ")");
    }
    Add(document, Text(when));
    for (const ContainedEntry& entry : source.contents) {
      Add(document, Text(std::string(kIndent, ' ') + "also " + Cp437Of(entry.name) + "  " + SizeText(entry.size)));
    }
  }

  Heading(document, "Votes (" + std::to_string(thresholds.yes) + " yes propose accepting, " +
                        std::to_string(thresholds.no) + " no declining)");
  if (detail.votes.empty()) document.push_back(Text("  none yet"));
  for (const VoteEntry& vote : detail.votes) {
    Add(document, Text("  " + Fitted(Cp437Of(vote.member), 16) + (vote.yes ? "yes  " : "no   ") + ShortTime(vote.at)));
  }

  Heading(document, "Notes");
  if (detail.notes.empty()) document.push_back(Text("  none yet"));
  for (const NoteEntry& note : detail.notes) {
    CellRow row = Text("  " + ShortTime(note.at) + "  " + Cp437Of(note.member) + ": ");
    Append(row, Cp437Of(note.text), kAnswerColour);
    Add(document, row, 4);
  }

  Heading(document, "History");
  for (const ChangeEntry& change : detail.changes) {
    std::string what = change.what;
    // A note has no old and new value to show. For other changes an empty old value appears as
    // "-", so a first status would read "- → " and its name.
    if (change.what != "note") {
      what += " " + (change.from.empty() ? std::string("-") : Cp437Of(change.from)) + " " + kArrow + " " +
              Cp437Of(change.to);
    }
    Add(document, Text("  " + ShortTime(change.at) + "  " + Fitted(Cp437Of(change.member), 16) + what), 4);
  }
  return document;
}

void DrawDetail(const InboxState& state, TextScreen& screen) {
  std::vector<CellRow> document;
  if (state.detail) document = DetailDocument(*state.detail, state.thresholds);
  for (int i = 0; i < kDetailRows; ++i) {
    // Rows beyond the document are drawn empty to wipe what stood there. With detailTop at 5,
    // document[5] lands on screen row 1; row 0 is left alone.
    const std::size_t index = static_cast<std::size_t>(state.detailTop + i);
    PutRow(screen, 1 + i, index < document.size() ? document[index] : CellRow{});
  }
}

}  // namespace tyx::inbox
