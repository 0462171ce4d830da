/*
 * Runs one parsed command against the inbox's store and turns the outcome into an exit code.
 * RunInboxCommand checks the words, opens the store and hands over to a function per command, or
 * for the short ones calls the store directly; each reads from the store and prints to the stream
 * it is given. Errors travel as exceptions, Usage for a wrong word and InboxError for the inbox,
 * and are printed and given their exit code in one place. The word counts and the export format
 * must have been checked by ParseInboxArguments before.
 */
#include "cli/inbox/inbox_commands.h"

#include <chrono>
#include <cstdlib>
#include <ostream>

#include "inbox/collect/collector.h"
#include "inbox/decision_rule.h"
#include "inbox/export_formats.h"
#include "inbox/plain_text.h"
#include "inbox/report_layout.h"
#include "inbox/store/inbox_store.h"
#include "inbox/utc_time.h"
#include "machine/cp437.h"
#include "machine/escaped_text.h"
#include "machine/program_exit.h"

namespace tyx::inbox {

namespace {

// The application number a word gives, or nothing.
std::optional<std::int64_t> IdOf(const std::string& word) {
  // Digits alone are accepted, so "-5", "+5" and " 5" give nothing. 18 digits at most keep the
  // value under 10^18, which fits std::int64_t, so strtoll cannot overflow.
  if (word.empty() || word.size() > 18 || word.find_first_not_of("0123456789") != std::string::npos) return {};
  const std::int64_t id = std::strtoll(word.c_str(), nullptr, 10);
  // Numbers start at 1: "0" and "000" give nothing, while "007" gives 7.
  return id > 0 ? std::optional(id) : std::nullopt;
}

std::optional<int> VotesOf(const std::string& word) {
  // At most four digits, so the largest count is 9999 and atoi stays in range. Unlike an
  // application's number, 0 passes here.
  if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos) return {};
  return std::atoi(word.c_str());
}

// Thrown for a word that cannot be used; RunInboxCommand catches it, prints the message and
// returns kExitUsage.
struct Usage {
  std::string message;
};

std::int64_t NeedId(const std::string& word) {
  if (const auto id = IdOf(word)) return *id;
  throw Usage{QuotedText(word) + " is not an application's number"};
}

// The inner name is added in brackets when there is one, as for something found within another
// file.
std::string Where(const std::string& path, const std::string& inside) {
  return QuotedText(path) + (inside.empty() ? "" : " (" + PlainText(inside) + ")");
}

std::string VoteText(const std::optional<bool>& vote) { return vote ? (*vote ? "yes" : "no") : "-"; }

// One line for an application, shared by show, vote and decide, so a change here alters the output
// of all three.
void PrintSummary(std::ostream& out, const ApplicationSummary& a, const Thresholds& thresholds) {
  out << "#" << a.id << "  received " << ShortTime(a.received) << "  " << StatusName(a.status) << "  " << a.yes
      << " yes, " << a.no << " no";
  // Tests whether there is a vote, not which one: a no vote is printed as "(yours: no)".
  if (a.ownVote) out << " (yours: " << VoteText(a.ownVote) << ")";
  if (const auto proposal = ProposedDecision(a.status, a.yes, a.no, thresholds)) {
    out << "  proposed: " << StatusName(*proposal);
  }
  if (a.recovered) out << "  recovered from text";
  out << "\n";
}

// The application is read before anything is printed, so when that read throws, no half-finished
// report is left on out.
int Show(InboxStore& store, std::int64_t id, const std::string& member, std::ostream& out) {
  const ApplicationDetail detail = store.Application(id, member);
  PrintSummary(out, detail.summary, store.CurrentThresholds());
  for (const std::string& line : ReportLines(detail.summary.record)) {
    // The last two bytes of a report line are its line ending. They are cut before the conversion,
    // which would treat them as characters of the code page, and a single newline takes their
    // place.
    out << Cp437ToUtf8(line.substr(0, line.size() - 2)) << "\n";
  }
  out << "Sources\n";
  for (const SourceEntry& source : detail.sources) {
    out << "  " << source.kind << "  " << Where(source.path, source.inside) << "  "
        << (source.time ? ShortTime(source.time) : "time unknown");
    if (source.recovered) out << "  recovered from text" << (source.undone.empty() ? "" : " (" + source.undone + ")");
    out << "\n";
    for (const ContainedEntry& entry : source.contents) {
      out << "      also " << QuotedText(entry.name) << " (" << entry.size << " bytes)\n";
    }
  }
  out << "Votes\n";
  for (const VoteEntry& vote : detail.votes) {
    out << "  " << PlainText(vote.member) << "  " << (vote.yes ? "yes" : "no") << "  " << ShortTime(vote.at) << "\n";
  }
  out << "Notes\n";
  for (const NoteEntry& note : detail.notes) {
    out << "  " << ShortTime(note.at) << "  " << PlainText(note.member) << ": " << PlainText(note.text) << "\n";
  }
  out << "History\n";
  for (const ChangeEntry& change : detail.changes) {
    out << "  " << ShortTime(change.at) << "  " << PlainText(change.member) << "  " << change.what;
    // A note's change has no earlier and later value to show. For the others an empty earlier
    // value is printed as "-", for example "- -> yes".
    if (change.what != "note") {
      out << " " << (change.from.empty() ? "-" : PlainText(change.from)) << " -> " << PlainText(change.to);
    }
    out << "\n";
  }
  return 0;
}

int List(InboxStore& store, const InboxArguments& arguments, const std::string& member, std::ostream& out) {
  // --others prints a table of its own with three columns and leaves the applications out.
  if (arguments.others) {
    out << "kind\tplace\treason\n";
    for (const OtherEntry& other : store.Others()) {
      out << other.kind << "\t" << Where(other.path, other.inside) << "\t" << PlainText(other.reason) << "\n";
    }
    return 0;
  }
  // Read once before the loop, so all rows are measured against the same thresholds.
  const Thresholds thresholds = store.CurrentThresholds();
  // The names stand in the order in which the loop writes the values, the five answers last; a new
  // column has to go in at the same place in both.
  out << "id\treceived\tstatus\tyes\tno\tyours\tproposed\trecovered\thandle\tabbreviation\tcountry\tage\tapplying for\n";
  for (const ApplicationSummary& a : store.Applications(member)) {
    if (arguments.status && a.status != *arguments.status) continue;
    const auto proposal = ProposedDecision(a.status, a.yes, a.no, thresholds);
    const ApplicationRecord& r = a.record;
    out << a.id << "\t" << IsoTime(a.received) << "\t" << StatusName(a.status) << "\t" << a.yes << "\t" << a.no
        << "\t" << VoteText(a.ownVote) << "\t" << (proposal ? std::string(StatusName(*proposal)) : "-") << "\t"
        << (a.recovered ? "yes" : "no");
    for (const AnswerText* answer : {&r.handle, &r.handleAbbreviation, &r.country, &r.age, &r.applyingFor}) {
      out << "\t" << Cp437ToUtf8(*answer);
    }
    out << "\n";
  }
  return 0;
}

// The two formats differ in what they read: a CSV row is made from the summary already at hand, a
// JSON line from the full detail, fetched from the store once per application.
int Export(InboxStore& store, const InboxArguments& arguments, const std::string& member, std::ostream& out) {
  const std::vector<ApplicationSummary> applications = store.Applications(member);
  // An empty inbox still gives the CSV header, but no output at all as JSON lines.
  if (*arguments.format == ExportFormat::Csv) {
    out << CsvHeader();
    for (const ApplicationSummary& application : applications) out << CsvRow(application);
  } else {
    for (const ApplicationSummary& application : applications) out << JsonLine(store.Application(application.id, member));
  }
  return 0;
}

// The progress of a long collect on a terminal, a few times a second.
class Progress {
 public:
  explicit Progress(std::ostream* terminal) : terminal_(terminal) {}
  // When a collect fails, the stack is unwound before RunInboxCommand's handler prints, so the
  // error message starts on a clean line.
  ~Progress() { Clear(); }
  void Show(const CollectTally& tally) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // At most five updates a second. A call that comes too early is dropped, so the line may lag
    // behind the tally.
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    *terminal_ << "\rcollecting: " << tally.files << " files, " << tally.newApplications << " new, " << tally.known
               << " known, " << tally.others << " not applications " << std::flush;
    shown_ = true;
  }
  void Clear() {
    // Overwrites the line with 78 blanks and returns to its start. Nothing is written unless a
    // line is showing, so repeated calls do no harm.
    if (terminal_ && shown_) *terminal_ << "\r" << std::string(78, ' ') << "\r" << std::flush;
    shown_ = false;
  }

 private:
  std::ostream* terminal_;
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
};

// Collects all the paths within one Collection and commits once at the end; an exception on the
// way leaves before Commit is called.
int Collect(InboxStore& store, const InboxArguments& arguments, const std::string& member, std::ostream& out,
            std::ostream& errors, std::ostream* terminal) {
  InboxStore::Collection collection(store, member);
  Progress progress(terminal);
  // The event callback needs the collector's tally, yet has to exist before the collector does. It
  // reads this pointer instead, which stays null until the constructor is done.
  Collector* running = nullptr;
  std::vector<std::string> missing;
  Collector collector([&collection](const FoundItem& item) { return collection.Add(item); },
                      [&](const CollectEvent& event) {
                        switch (event.kind) {
                          case CollectEvent::Kind::Item:
                            if (running) progress.Show(running->tally());
                            return;
                          case CollectEvent::Kind::NotAnApplication:
                            // out and the progress line may share a terminal, so the line is wiped
                            // before a message and comes back with a later item.
                            progress.Clear();
                            out << "not an application: " << event.text << "\n";
                            return;
                          case CollectEvent::Kind::Warning:
                            progress.Clear();
                            out << "warning: " << event.text << "\n";
                            return;
                          case CollectEvent::Kind::Missing:
                            // Kept until the end, so that a missing path does not stop the others
                            // and its message comes after the totals.
                            missing.push_back(event.text);
                            return;
                        }
                      });
  running = &collector;
  for (const std::string& path : arguments.words) collector.Collect(path);
  // Committed before the totals are printed: if Commit throws, no success is reported.
  collection.Commit();
  progress.Clear();
  const CollectTally& tally = collector.tally();
  out << tally.newApplications << " new, " << tally.known << " already known, " << tally.others
      << " not applications (" << tally.files << " files looked at";
  if (tally.passedOver) out << "; " << tally.passedOver << " hidden names passed over";
  out << ")\n";
  for (const std::string& text : missing) errors << "tyx-inbox: cannot collect " << text << "\n";
  // What was found is stored even so. With one good path and one missing, the good one's
  // applications are committed and the exit code is 66.
  return missing.empty() ? 0 : kExitNoInput;
}

}  // namespace

int ExitCodeFor(const InboxError& error) {
  // There is no default case, so a compiler that checks enum switches can point out a kind without
  // a code. The return after the switch covers a value outside the enum.
  switch (error.kind()) {
    case InboxError::Kind::Refused:
    case InboxError::Kind::NotFound:
    case InboxError::Kind::Damaged:
      return kExitRefused;
    case InboxError::Kind::NoInbox:
      return kExitNoInput;
    case InboxError::Kind::Busy:
      return kExitBusy;
    case InboxError::Kind::ReadOnly:
      return kExitReadOnly;
    case InboxError::Kind::Full:
    case InboxError::Kind::Failed:
      return kExitDiskFailed;
  }
  return kExitInternalError;
}

int RunInboxCommand(const InboxArguments& arguments, const std::string& member, const std::string& database,
                    std::ostream& out, std::ostream& errors, std::ostream* progress) {
  try {
    // The words first: a wrong one is named before any inbox is opened.
    std::int64_t id = 0;
    // These four take an application's number as their first word. For the others id stays 0 and
    // is not used.
    if (arguments.command == Command::Show || arguments.command == Command::Vote ||
        arguments.command == Command::Note || arguments.command == Command::Decide) {
      id = NeedId(arguments.words[0]);
    }
    if (arguments.command == Command::Vote && arguments.words[1] != "yes" && arguments.words[1] != "no") {
      throw Usage{QuotedText(arguments.words[1]) + " is no vote: say yes or no"};
    }
    const std::optional<ApplicationStatus> status =
        arguments.command == Command::Decide ? StatusNamed(arguments.words[1]) : std::nullopt;
    if (arguments.command == Command::Decide && !status) {
      throw Usage{QuotedText(arguments.words[1]) + " is no status: choose new, voting, accepted or declined"};
    }
    // Stays empty when thresholds is given without words, which then prints the current ones and
    // changes nothing.
    std::optional<Thresholds> thresholds;
    if (arguments.command == Command::Thresholds && arguments.words.size() == 2) {
      const auto yes = VotesOf(arguments.words[0]);
      const auto no = VotesOf(arguments.words[1]);
      if (!yes || !no) throw Usage{"thresholds are two numbers of votes: thresholds YES NO"};
      thresholds = Thresholds{*yes, *no};
    }
    // main passes the same condition to DefaultDatabasePath, which makes the folder; the two have
    // to agree, or the store would be created where no folder is. Thresholds counts even when it
    // is only shown.
    const bool creates = arguments.command == Command::Collect || arguments.command == Command::Thresholds;
    InboxStore store(database, creates);
    switch (arguments.command) {
      // main sends the screen to RunInboxScreen, so this case just completes the switch.
      case Command::Screen:
        return kExitInternalError;
      case Command::Collect:
        return Collect(store, arguments, member, out, errors, progress);
      case Command::List:
        return List(store, arguments, member, out);
      case Command::Show:
        return Show(store, id, member, out);
      case Command::Export:
        return Export(store, arguments, member, out);
      case Command::Vote:
        store.Vote(id, member, arguments.words[1] == "yes");
        // Read again after the vote, so the counts and the proposed decision already include it.
        PrintSummary(out, store.Application(id, member).summary, store.CurrentThresholds());
        return 0;
      case Command::Note:
        store.AddNote(id, member, arguments.words[1]);
        out << "The note is on #" << id << ".\n";
        return 0;
      case Command::Decide:
        store.Decide(id, member, *status);
        PrintSummary(out, store.Application(id, member).summary, store.CurrentThresholds());
        return 0;
      case Command::Thresholds: {
        if (thresholds) store.SetThresholds(member, *thresholds);
        // Printed from the store, not from the words, so the answer shows what is in force after
        // the change.
        const Thresholds now = store.CurrentThresholds();
        out << now.yes << " yes votes propose accepting, " << now.no << " no votes declining\n";
        return 0;
      }
    }
  } catch (const Usage& usage) {
    errors << "tyx-inbox: " << usage.message << "\n";
    return kExitUsage;
  } catch (const InboxError& error) {
    errors << "tyx-inbox: " << error.what() << "\n";
    return ExitCodeFor(error);
  }
  return kExitInternalError;
}

}  // namespace tyx::inbox
