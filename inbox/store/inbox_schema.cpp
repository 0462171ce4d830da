#include "inbox/store/inbox_schema.h"

#include <string>
#include <vector>

#include "machine/escaped_text.h"

namespace tyx::inbox {

namespace {

// Each step takes the database from its place in the list to the next
// version. Answers and locations are blobs: code page 437 bytes and file
// names that need not be UTF-8. A report is found again by a hash of its
// bytes, and then its bytes (an index of the bytes themselves would hold
// every report twice).
const std::vector<const char*>& Steps() {
  static const std::vector<const char*> steps = {
      // 1: applications with their report bytes and answers, where each was
      // found, votes, notes, every change, the thresholds.
      R"sql(
        CREATE TABLE applications (
          id INTEGER PRIMARY KEY,
          report BLOB NOT NULL,
          report_hash INTEGER NOT NULL,
          received INTEGER NOT NULL,
          status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'voting', 'accepted', 'declined')),
          handle BLOB NOT NULL,
          handle_abbreviation BLOB NOT NULL,
          country BLOB NOT NULL,
          age BLOB NOT NULL,
          sex BLOB NOT NULL,
          present_affiliations BLOB NOT NULL,
          past_affiliations BLOB NOT NULL,
          applying_for BLOB NOT NULL,
          experience_duration BLOB NOT NULL,
          reason1 BLOB NOT NULL,
          reason2 BLOB NOT NULL,
          reason3 BLOB NOT NULL,
          internet_access_key INTEGER NOT NULL,
          contact BLOB NOT NULL
        );
        CREATE INDEX applications_by_report ON applications (report_hash);
        CREATE TABLE sources (
          id INTEGER PRIMARY KEY,
          path BLOB NOT NULL,
          inside BLOB NOT NULL,
          kind TEXT NOT NULL,
          application_id INTEGER REFERENCES applications (id),
          recovered INTEGER NOT NULL DEFAULT 0,
          undone TEXT NOT NULL DEFAULT '',
          reason TEXT,
          time INTEGER NOT NULL DEFAULT 0,
          first_seen INTEGER NOT NULL,
          last_seen INTEGER NOT NULL,
          UNIQUE (path, inside)
        );
        CREATE INDEX sources_of_application ON sources (application_id);
        CREATE TABLE source_contents (
          source_id INTEGER NOT NULL REFERENCES sources (id) ON DELETE CASCADE,
          name BLOB NOT NULL,
          size INTEGER NOT NULL
        );
        CREATE INDEX contents_of_source ON source_contents (source_id);
        CREATE TABLE votes (
          application_id INTEGER NOT NULL REFERENCES applications (id),
          member TEXT NOT NULL,
          vote TEXT NOT NULL CHECK (vote IN ('yes', 'no')),
          at INTEGER NOT NULL,
          PRIMARY KEY (application_id, member)
        );
        CREATE TABLE notes (
          id INTEGER PRIMARY KEY,
          application_id INTEGER NOT NULL REFERENCES applications (id),
          member TEXT NOT NULL,
          text TEXT NOT NULL,
          at INTEGER NOT NULL
        );
        CREATE INDEX notes_of_application ON notes (application_id);
        CREATE TABLE changes (
          id INTEGER PRIMARY KEY,
          application_id INTEGER REFERENCES applications (id),
          member TEXT NOT NULL,
          what TEXT NOT NULL,
          from_value TEXT NOT NULL,
          to_value TEXT NOT NULL,
          at INTEGER NOT NULL
        );
        CREATE INDEX changes_of_application ON changes (application_id);
        CREATE TABLE settings (
          name TEXT PRIMARY KEY,
          value INTEGER NOT NULL
        );
        INSERT INTO settings (name, value) VALUES ('yes_threshold', 3), ('no_threshold', 3);
      )sql",
  };
  return steps;
}

}  // namespace

int LatestSchemaVersion() { return static_cast<int>(Steps().size()); }

namespace {

// The version of an inbox, or why it is none.
std::int64_t VersionOf(Database& database) {
  const std::int64_t version = database.QueryInt("PRAGMA user_version");
  const std::int64_t application = database.QueryInt("PRAGMA application_id");
  const bool empty = database.QueryInt("SELECT count(*) FROM sqlite_schema") == 0;
  if (version == 0 ? !empty || application != 0 : application != kInboxApplicationId) {
    throw InboxError(InboxError::Kind::Damaged,
                     QuotedText(database.path()) + " is a database of something else, not an inbox");
  }
  if (version > LatestSchemaVersion()) {
    throw InboxError(InboxError::Kind::Damaged, "the inbox " + QuotedText(database.path()) + " is of version " +
                                                    std::to_string(version) + ", made by a newer tyx-inbox (this one knows " +
                                                    std::to_string(LatestSchemaVersion()) + ")");
  }
  return version;
}

}  // namespace

void Migrate(Database& database) {
  database.Execute("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL");
  // An inbox of this version is only read: a member who may only read it can.
  if (VersionOf(database) == LatestSchemaVersion()) return;
  // WAL outlives the connection; only a new database needs it set.
  if (database.QueryText("PRAGMA journal_mode") != "wal" &&
      database.QueryText("PRAGMA journal_mode = WAL") != "wal") {
    throw InboxError(InboxError::Kind::Failed,
                     "the inbox " + QuotedText(database.path()) + " cannot keep a write-ahead log beside it");
  }
  // Read again inside the transaction: another member may have just made it.
  Transaction transaction(database);
  const std::int64_t version = VersionOf(database);
  for (int step = static_cast<int>(version); step < LatestSchemaVersion(); ++step) database.Execute(Steps()[step]);
  database.Execute(("PRAGMA application_id = " + std::to_string(kInboxApplicationId) +
                    "; PRAGMA user_version = " + std::to_string(LatestSchemaVersion()))
                       .c_str());
  transaction.Commit();
}

}  // namespace tyx::inbox
