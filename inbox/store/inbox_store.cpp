/*
 * Keeps applications, their sources, votes and notes in SQLite and turns the rows into the
 * structures callers see. A member's action refuses bad input, opens a Transaction, reads the
 * present state under its write lock, writes, adds a row to changes and commits; a throw or early
 * return on the way rolls back. A Collection holds one transaction across many Add calls, matching
 * an item to an application by its formatted report, then recording its source. The order of
 * kAnswerFields ties together the queries, the binds and the reads.
 */
#include "inbox/store/inbox_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <map>

#include "host_shared/posix/write_permission.h"
#include "inbox/answer_fields.h"
#include "inbox/inbox_rules.h"
#include "inbox/store/inbox_schema.h"
#include "machine/escaped_text.h"
#include "questionnaire/report_format.h"

namespace tyx::inbox {

namespace {

// The answers' columns, named as the fields, the key last.
std::string AnswerColumnList() {
  std::string list;
  for (const AnswerField& column : kAnswerFields) list += std::string(list.empty() ? "" : ", ") + column.name;
  return list + ", " + kKeyField;
}

// The columns of a summary, for `member` bound as ?1.
std::string SummaryQuery(const std::string& where) {
  // Placeholder ?1 is taken here, so a `where` with its own value starts at ?2, as in Application.
  // The last column is 1 only while no source has recovered = 0: sources of 1 and 0 give 0, 1 and
  // 1 give 1, and no source at all gives 1.
  return "SELECT a.id, a.received, a.status, " + AnswerColumnList() +
         ", (SELECT count(*) FROM votes v WHERE v.application_id = a.id AND v.vote = 'yes')"
         ", (SELECT count(*) FROM votes v WHERE v.application_id = a.id AND v.vote = 'no')"
         ", (SELECT v.vote FROM votes v WHERE v.application_id = a.id AND v.member = ?1)"
         ", NOT EXISTS (SELECT 1 FROM sources s WHERE s.application_id = a.id AND s.recovered = 0)"
         " FROM applications a " +
         where + " ORDER BY a.id";
}

ApplicationSummary SummaryOf(const Statement& row) {
  ApplicationSummary summary;
  int column = 0;
  summary.id = row.Int(column++);
  summary.received = row.Int(column++);
  summary.status = StatusNamed(row.Text(column++)).value_or(ApplicationStatus::New);
  for (const AnswerField& answer : kAnswerFields) summary.record.*answer.field = row.Text(column++);
  summary.record.internetAccessKey = static_cast<std::uint8_t>(row.Int(column++));
  summary.yes = static_cast<int>(row.Int(column++));
  summary.no = static_cast<int>(row.Int(column++));
  // The vote is NULL when the member has not voted, and ownVote is then left unset. Neither call
  // moves the index, so it is stepped once afterwards in both cases.
  if (!row.IsNull(column)) summary.ownVote = row.Text(column) == "yes";
  ++column;
  summary.recovered = row.Int(column++) != 0;
  return summary;
}

void Refuse(const std::string& why) {
  if (!why.empty()) throw InboxError(InboxError::Kind::Refused, why);
}

// FNV-1a of a report's bytes, to find it again among the others.
std::int64_t ReportHash(std::string_view report) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : report) {
    // Through unsigned char a byte such as 0xE9 stays 0xE9; a signed char would widen to a
    // negative value and flip the upper bits too, giving another hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // SQLite integers are signed 64-bit, so the same bits may be stored as a negative number. The
  // hash is kept in the database: another formula would no longer find the reports already there.
  return static_cast<std::int64_t>(hash);
}

// Pages kept in memory during a collect: a few thousand reports' worth,
// so a large collect writes each page once.
constexpr const char* kCollectCache = "PRAGMA cache_size = -16384";

// A member's name that the rules take, before anything is begun.
const std::string& Checked(const std::string& member) {
  Refuse(WhyMemberRefused(member));
  return member;
}

std::string ThresholdText(const Thresholds& thresholds) {
  return std::to_string(thresholds.yes) + " yes, " + std::to_string(thresholds.no) + " no";
}

}  // namespace

UnixSeconds SystemClock() { return static_cast<UnixSeconds>(std::time(nullptr)); }

namespace {

// Create is returned only when stat fails; an existing file gets Write or Read by its permissions
// even if `create` is set. When stat fails for a reason other than absence, the open goes ahead
// and reports its own error.
Database::Access AccessTo(const std::string& path, bool create) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    if (!create && errno == ENOENT) {
      throw InboxError(InboxError::Kind::NoInbox, "there is no inbox " + QuotedText(path) +
                                                       " yet: collect applications into it first (tyx-inbox collect)");
    }
    return create ? Database::Access::Create : Database::Access::Write;
  }
  return MayWriteAt(AT_FDCWD, path.c_str()) ? Database::Access::Write : Database::Access::Read;
}

}  // namespace

InboxStore::InboxStore(const std::string& path, bool create, Clock clock, std::chrono::milliseconds busyTimeout)
    : database_(path, AccessTo(path, create), busyTimeout), clock_(std::move(clock)) {
  Migrate(database_);
}

InboxStore::~InboxStore() = default;

std::vector<ApplicationSummary> InboxStore::Applications(const std::string& member) {
  Statement query(database_, SummaryQuery("").c_str());
  query.BindText(1, member);
  std::vector<ApplicationSummary> summaries;
  while (query.Step()) summaries.push_back(SummaryOf(query));
  return summaries;
}

// Doubles as the test that the application exists. The writing methods call it inside their
// transaction, so no other connection can change the status before they commit.
ApplicationStatus InboxStore::StatusOf(std::int64_t id) {
  Statement query(database_, "SELECT status FROM applications WHERE id = ?1");
  query.Bind(1, id);
  if (!query.Step()) {
    throw InboxError(InboxError::Kind::NotFound, "there is no application " + std::to_string(id) + " in the inbox");
  }
  return StatusNamed(query.Text(0)).value_or(ApplicationStatus::New);
}

ApplicationDetail InboxStore::Application(std::int64_t id, const std::string& member) {
  ApplicationDetail detail;
  {
    Statement query(database_, SummaryQuery("WHERE a.id = ?2").c_str());
    query.BindText(1, member).Bind(2, id);
    if (!query.Step()) {
      throw InboxError(InboxError::Kind::NotFound, "there is no application " + std::to_string(id) + " in the inbox");
    }
    detail.summary = SummaryOf(query);
  }
  {
    Statement sources(database_,
                      "SELECT id, kind, path, inside, recovered, undone, time FROM sources WHERE application_id = ?1 "
                      "ORDER BY time, id");
    Statement contents(database_, "SELECT name, size FROM source_contents WHERE source_id = ?1 ORDER BY rowid");
    sources.Bind(1, id);
    while (sources.Step()) {
      SourceEntry source{sources.Text(1), sources.Text(2), sources.Text(3), sources.Int(4) != 0, sources.Text(5),
                         sources.Int(6), {}};
      contents.Bind(1, sources.Int(0));
      while (contents.Step()) source.contents.push_back({contents.Text(0), contents.Int(1)});
      // Without the reset SQLite refuses to bind the next source's id to a statement already
      // stepped.
      contents.Reset();
      detail.sources.push_back(std::move(source));
    }
  }
  {
    Statement votes(database_, "SELECT member, vote, at FROM votes WHERE application_id = ?1 ORDER BY at, member");
    votes.Bind(1, id);
    while (votes.Step()) detail.votes.push_back({votes.Text(0), votes.Text(1) == "yes", votes.Int(2)});
  }
  {
    Statement notes(database_, "SELECT member, text, at FROM notes WHERE application_id = ?1 ORDER BY id");
    notes.Bind(1, id);
    while (notes.Step()) detail.notes.push_back({notes.Text(0), notes.Text(1), notes.Int(2)});
  }
  {
    Statement changes(database_,
                      "SELECT member, what, from_value, to_value, at FROM changes WHERE application_id = ?1 ORDER BY id");
    changes.Bind(1, id);
    while (changes.Step()) {
      detail.changes.push_back({changes.Text(0), changes.Text(1), changes.Text(2), changes.Text(3), changes.Int(4)});
    }
  }
  return detail;
}

// An id of 0 is stored as NULL, for a change that belongs to no application, such as the
// thresholds. No transaction begins here: callers hold one, so the change and its record are kept
// or lost together.
void InboxStore::RecordChange(std::int64_t id, const std::string& member, const std::string& what,
                              const std::string& from, const std::string& to, UnixSeconds at) {
  Statement insert(database_,
                   "INSERT INTO changes (application_id, member, what, from_value, to_value, at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (id) {
    insert.Bind(1, id);
  } else {
    insert.BindNull(1);
  }
  insert.BindText(2, member).BindText(3, what).BindText(4, from).BindText(5, to).Bind(6, at);
  insert.Run();
}

void InboxStore::Vote(std::int64_t id, const std::string& member, bool yes) {
  Refuse(WhyMemberRefused(member));
  // The write lock is taken before the status and the old vote are read, so no other connection
  // can alter them between the checks and the writes.
  Transaction transaction(database_);
  const ApplicationStatus status = StatusOf(id);
  Refuse(WhyVoteRefused(id, status));
  const UnixSeconds now = clock_();
  std::string before;
  {
    Statement query(database_, "SELECT vote FROM votes WHERE application_id = ?1 AND member = ?2");
    query.Bind(1, id).BindText(2, member);
    if (query.Step()) before = query.Text(0);
  }
  const std::string vote = yes ? "yes" : "no";
  if (before == vote) return;  // as it was: nothing to record
  Statement upsert(database_,
                   "INSERT INTO votes (application_id, member, vote, at) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT (application_id, member) DO UPDATE SET vote = excluded.vote, at = excluded.at");
  upsert.Bind(1, id).BindText(2, member).BindText(3, vote).Bind(4, now);
  upsert.Run();
  // `before` is empty for a first vote. A first yes on a new application thus records vote "" to
  // "yes" and status new to voting; a no right after that records only "yes" to "no".
  RecordChange(id, member, "vote", before, vote, now);
  if (status == ApplicationStatus::New) {
    Statement update(database_, "UPDATE applications SET status = 'voting' WHERE id = ?1");
    update.Bind(1, id);
    update.Run();
    RecordChange(id, member, "status", "new", "voting", now);
  }
  transaction.Commit();
}

void InboxStore::AddNote(std::int64_t id, const std::string& member, const std::string& text) {
  Refuse(WhyMemberRefused(member));
  Refuse(WhyNoteRefused(text));
  Transaction transaction(database_);
  // Called for its throw alone: a note needs an existing application.
  StatusOf(id);
  const UnixSeconds now = clock_();
  Statement insert(database_, "INSERT INTO notes (application_id, member, text, at) VALUES (?1, ?2, ?3, ?4)");
  insert.Bind(1, id).BindText(2, member).BindText(3, text).Bind(4, now);
  insert.Run();
  RecordChange(id, member, "note", "", text, now);
  transaction.Commit();
}

void InboxStore::Decide(std::int64_t id, const std::string& member, ApplicationStatus status) {
  Refuse(WhyMemberRefused(member));
  Transaction transaction(database_);
  const ApplicationStatus before = StatusOf(id);
  // Leaves without a commit, so repeating a decision adds no change.
  if (before == status) return;
  const UnixSeconds now = clock_();
  Statement update(database_, "UPDATE applications SET status = ?2 WHERE id = ?1");
  update.Bind(1, id).BindText(2, StatusName(status));
  update.Run();
  RecordChange(id, member, "status", std::string(StatusName(before)), std::string(StatusName(status)), now);
  transaction.Commit();
}

Thresholds InboxStore::CurrentThresholds() {
  // A threshold without a row in settings keeps the default that Thresholds gives it.
  Thresholds thresholds;
  Statement query(database_, "SELECT name, value FROM settings WHERE name IN ('yes_threshold', 'no_threshold')");
  while (query.Step()) {
    (query.Text(0) == "yes_threshold" ? thresholds.yes : thresholds.no) = static_cast<int>(query.Int(1));
  }
  return thresholds;
}

void InboxStore::SetThresholds(const std::string& member, const Thresholds& thresholds) {
  Refuse(WhyMemberRefused(member));
  Refuse(WhyThresholdsRefused(thresholds.yes, thresholds.no));
  Transaction transaction(database_);
  const Thresholds before = CurrentThresholds();
  if (before == thresholds) return;
  Statement update(database_, "INSERT OR REPLACE INTO settings (name, value) VALUES (?1, ?2)");
  update.BindText(1, "yes_threshold").Bind(2, thresholds.yes);
  update.Run();
  // Run has cleared the bindings, so the name and the value are both bound again.
  update.BindText(1, "no_threshold").Bind(2, thresholds.no);
  update.Run();
  RecordChange(0, member, "thresholds", ThresholdText(before), ThresholdText(thresholds), clock_());
  transaction.Commit();
}

// A source leaves this list when a later collect recognises it, since Add then fills in its
// application_id.
std::vector<OtherEntry> InboxStore::Others() {
  Statement query(database_,
                  "SELECT kind, path, inside, reason, last_seen FROM sources WHERE application_id IS NULL "
                  "ORDER BY path, inside");
  std::vector<OtherEntry> others;
  while (query.Step()) others.push_back({query.Text(0), query.Text(1), query.Text(2), query.Text(3), query.Int(4)});
  return others;
}

// ---- collecting ------------------------------------------------------------

struct InboxStore::Collection::Statements {
  explicit Statements(Database& database)
      : findReport(database, "SELECT id FROM applications WHERE report_hash = ?1 AND report = ?2"),
        insertApplication(database, ("INSERT INTO applications (report, report_hash, received, " + AnswerColumnList() +
                                     ") VALUES (?1, ?17, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
                                     "?16)")
                                        .c_str()),
        earlier(database, "UPDATE applications SET received = ?2 WHERE id = ?1 AND received > ?2"),
        upsertSource(database,
                     "INSERT INTO sources (path, inside, kind, application_id, recovered, undone, reason, time, "
                     "first_seen, last_seen) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9) "
                     "ON CONFLICT (path, inside) DO UPDATE SET kind = excluded.kind, "
                     "application_id = excluded.application_id, recovered = excluded.recovered, "
                     "undone = excluded.undone, reason = excluded.reason, time = excluded.time, "
                     "last_seen = excluded.last_seen RETURNING id"),
        dropContents(database, "DELETE FROM source_contents WHERE source_id = ?1"),
        insertContent(database, "INSERT INTO source_contents (source_id, name, size) VALUES (?1, ?2, ?3)"),
        insertChange(database,
                     "INSERT INTO changes (application_id, member, what, from_value, to_value, at) "
                     "VALUES (?1, ?2, 'collected', '', 'new', ?3)") {}
  // The hash narrows the search and the bytes decide, so two reports with the same hash stay two
  // applications.
  Statement findReport;
  // Takes 17 values: 1 the report, 2 the time received, 3 to 15 the thirteen answers, 16 the key
  // and 17 the hash. A new answer field shifts the last ones, here and in Add.
  Statement insertApplication;
  Statement earlier;
  // RETURNING gives the row's id after an insert and an update alike, which the last insert id
  // would not. first_seen is not in the update list, so it keeps the time of the first collect.
  Statement upsertSource;
  Statement dropContents;
  Statement insertContent;
  Statement insertChange;
};

// Members start in the order the header declares them: the name is checked before the transaction
// begins, and the transaction is open before the statements are prepared. One clock reading serves
// the whole collect.
InboxStore::Collection::Collection(InboxStore& store, const std::string& member)
    : store_(store),
      member_(Checked(member)),
      now_(store.clock_()),
      transaction_(store.database_),
      statements_(std::make_unique<Statements>(store.database_)) {
  store.database_.Execute(kCollectCache);
}

// Defined here, where Statements is complete, as its unique_ptr needs. The statements are declared
// last and so are finalized before the transaction rolls back.
InboxStore::Collection::~Collection() = default;

CollectOutcome InboxStore::Collection::Add(const FoundItem& item) {
  Statements& s = *statements_;
  CollectOutcome outcome = CollectOutcome::NotAnApplication;
  std::int64_t application = 0;
  // Only the received time falls back to now; the source row below keeps the item's own time, even
  // 0.
  const UnixSeconds time = item.time > 0 ? item.time : now_;
  if (item.recognition.record) {
    const ApplicationRecord& record = *item.recognition.record;
    // Two finds are one application when the reports written from their records are the same,
    // whatever file or mail they came in.
    const std::string report = FormatReport(record);
    const std::int64_t hash = ReportHash(report);
    s.findReport.Bind(1, hash).BindBlob(2, report);
    if (s.findReport.Step()) {
      application = s.findReport.Int(0);
      outcome = CollectOutcome::Known;
      s.findReport.Reset();
      // A known application keeps its earliest time: with received at 500, a find at 300 lowers it
      // to 300 and one at 700 changes nothing.
      s.earlier.Bind(1, application).Bind(2, time);
      s.earlier.Run();
    } else {
      s.findReport.Reset();
      s.insertApplication.BindBlob(1, report).Bind(2, time);
      int place = 3;
      for (const AnswerField& column : kAnswerFields) s.insertApplication.BindBlob(place++, record.*column.field);
      s.insertApplication.Bind(place, record.internetAccessKey);
      s.insertApplication.Bind(17, hash);
      s.insertApplication.Run();
      // Read before insertChange runs, as that insert would replace the last row id with its own.
      application = sqlite3_last_insert_rowid(store_.database_.handle());
      s.insertChange.Bind(1, application).BindText(2, member_).Bind(3, now_);
      s.insertChange.Run();
      outcome = CollectOutcome::New;
    }
  }
  // A blob never equals a text in SQLite, so path and inside must be bound as blobs each time for
  // the conflict to find the earlier row.
  s.upsertSource.BindBlob(1, item.path).BindBlob(2, item.inside).BindText(3, item.kind);
  // Either an application or a reason is stored and the other is set to NULL, so a source
  // recognised at last loses its old reason.
  if (application) {
    s.upsertSource.Bind(4, application).BindNull(7);
  } else {
    s.upsertSource.BindNull(4).BindText(7, item.recognition.reason);
  }
  s.upsertSource.Bind(5, item.recognition.recovered ? 1 : 0).BindText(6, item.recognition.undone);
  s.upsertSource.Bind(8, item.time).Bind(9, now_);
  // Stepped by hand because Run would discard the id, which must be read before the reset.
  s.upsertSource.Step();
  const std::int64_t source = s.upsertSource.Int(0);
  s.upsertSource.Reset();
  // The old list goes first, so entries no longer in the source do not linger beside the new ones.
  s.dropContents.Bind(1, source);
  s.dropContents.Run();
  for (const ContainedEntry& entry : item.contents) {
    s.insertContent.Bind(1, source).BindBlob(2, entry.name).Bind(3, entry.size);
    s.insertContent.Run();
  }
  return outcome;
}

void InboxStore::Collection::Commit() { transaction_.Commit(); }

}  // namespace tyx::inbox
