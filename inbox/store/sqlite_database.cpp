/*
 * Wraps one SQLite connection, its prepared statements and its transactions, turning failures into
 * InboxError. Statement and Transaction hold a reference to the Database, which must outlive them.
 * A statement is bound, stepped, read and reset in that order, and errors from prepare and step
 * end in Database::Fail, which sorts the code by KindOf, words it and throws. A Transaction left
 * by an exception undoes its writes, and Fail's closing words, that nothing was changed, rest on
 * that.
 */
#include "inbox/store/sqlite_database.h"

#include <cerrno>

#include "machine/escaped_text.h"

namespace tyx::inbox {

namespace {

InboxError::Kind KindOf(int code, int systemError = 0) {
  // A write the disk did not take: full, over a quota or a limit on file
  // sizes (SQLite does not always keep the system's error by then).
  if (systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT || code == SQLITE_IOERR_WRITE) {
    return InboxError::Kind::Full;
  }
  // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY. The write
  // error above is compared before this, as masking would leave only SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return InboxError::Kind::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
      return InboxError::Kind::ReadOnly;
    case SQLITE_FULL:
      return InboxError::Kind::Full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return InboxError::Kind::Damaged;
    default:
      return InboxError::Kind::Failed;
  }
}

}  // namespace

Database::Database(const std::string& path, Access access, std::chrono::milliseconds busyTimeout) : path_(path) {
  // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one at
  // once.
  const int flags = (access == Access::Read     ? SQLITE_OPEN_READONLY
                     : access == Access::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                : SQLITE_OPEN_READWRITE) |
                    SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &database_, flags, nullptr);
  if (code != SQLITE_OK) {
    // A failed open may still give a handle. Its message is copied before the close frees it, and
    // the close happens here because a throwing constructor runs no destructor.
    const int extended = database_ ? sqlite3_extended_errcode(database_) : code;
    const std::string why = database_ ? sqlite3_errmsg(database_) : sqlite3_errstr(code);
    sqlite3_close(database_);
    database_ = nullptr;
    throw InboxError(KindOf(extended), "cannot open the inbox " + QuotedText(path) + ": " + why);
  }
  sqlite3_extended_result_codes(database_, 1);
  sqlite3_busy_timeout(database_, static_cast<int>(busyTimeout.count()));
}

Database::~Database() { sqlite3_close(database_); }

void Database::Fail(int code, const std::string& what) const {
  std::string why = sqlite3_errmsg(database_);
  const int systemError = sqlite3_system_errno(database_);
  const InboxError::Kind kind = KindOf(code, systemError);
  switch (kind) {
    case InboxError::Kind::Busy:
      why = "another member kept it busy for longer than the wait (" + why + "); try again";
      break;
    case InboxError::Kind::ReadOnly:
      why = "it cannot be written here (" + why + "): see that you may write the file and its folder";
      break;
    case InboxError::Kind::Full:
      why = "the disk is full or takes no more (" + why + ")";
      break;
    case InboxError::Kind::Damaged:
      why = "it is not an inbox or it is damaged (" + why + ")";
      break;
    default:
      break;
  }
  throw InboxError(kind, what + " in the inbox " + QuotedText(path_) + ": " + why + "; nothing was changed");
}

void Database::Execute(const char* sql, const char* what) {
  char* message = nullptr;
  const int code = sqlite3_exec(database_, sql, nullptr, nullptr, &message);
  sqlite3_free(message);
  if (code != SQLITE_OK) Fail(sqlite3_extended_errcode(database_), what);
}

std::int64_t Database::QueryInt(const char* sql) {
  Statement statement(*this, sql);
  return statement.Step() ? statement.Int(0) : 0;
}

std::string Database::QueryText(const char* sql) {
  Statement statement(*this, sql);
  return statement.Step() ? statement.Text(0) : std::string();
}

Statement::Statement(Database& database, const char* sql) : database_(database) {
  const int code = sqlite3_prepare_v2(database.handle(), sql, -1, &statement_, nullptr);
  if (code != SQLITE_OK) database.Fail(sqlite3_extended_errcode(database.handle()), "cannot read");
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::Bind(int place, std::int64_t value) {
  sqlite3_bind_int64(statement_, place, value);
  return *this;
}

Statement& Statement::BindText(int place, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after the call.
  sqlite3_bind_text(statement_, place, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindBlob(int place, std::string_view bytes) {
  // An empty blob is a blob, not NULL.
  sqlite3_bind_blob(statement_, place, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindNull(int place) {
  sqlite3_bind_null(statement_, place);
  return *this;
}

bool Statement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  const int extended = sqlite3_extended_errcode(database_.handle());
  // The code is read before the reset, and the reset ends the statement's hold on the database
  // before the throw.
  sqlite3_reset(statement_);
  database_.Fail(extended, sqlite3_stmt_readonly(statement_) ? "cannot read" : "cannot write");
}

void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

// Clearing too makes a forgotten place NULL on the next run instead of the last run's value.
void Statement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Statement::Text(int column) const {
  // SQLite gives a null pointer for NULL and for an empty blob, so both become an empty string;
  // the length keeps zero bytes inside a value.
  const void* bytes = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Transaction::Transaction(Database& database) : database_(database) {
  // If this throws, the destructor never runs, so no ROLLBACK follows a transaction that did not
  // begin.
  database_.Execute("BEGIN IMMEDIATE", "cannot begin a change");
}

Transaction::~Transaction() {
  // Goes past Execute, which could throw out of a destructor.
  if (open_) sqlite3_exec(database_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  database_.Execute("COMMIT", "cannot keep the change");
  // Reached only when COMMIT succeeded; after a failure open_ stays true and the destructor rolls
  // back.
  open_ = false;
}

}  // namespace tyx::inbox
