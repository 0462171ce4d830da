#pragma once
// A thin hold on one SQLite database: a connection that waits for other
// members' transactions instead of failing (a busy timeout, no retry loop),
// statements with their values bound, and transactions that roll back
// unless committed. Every SQLite failure becomes an InboxError that says
// what happened in plain words.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "inbox/inbox_book.h"

namespace tyx::inbox {

class Database;

class Statement {
 public:
  Statement(Database& database, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Places count from 1, as in SQL.
  Statement& Bind(int place, std::int64_t value);
  Statement& BindText(int place, std::string_view text);
  Statement& BindBlob(int place, std::string_view bytes);
  Statement& BindNull(int place);

  // The next row: true while there is one. Reset() readies it to run again.
  bool Step();
  void Run();  // steps a statement that returns no rows
  void Reset();

  std::int64_t Int(int column) const;
  std::string Text(int column) const;  // text and blobs alike
  bool IsNull(int column) const;

 private:
  Database& database_;
  sqlite3_stmt* statement_ = nullptr;
};

class Database {
 public:
  enum class Access { Create, Write, Read };
  // Opens the file (Create makes it when missing; Read only reads it), with
  // `busyTimeout` as the longest wait for another connection's lock.
  // Throws InboxError.
  Database(const std::string& path, Access access, std::chrono::milliseconds busyTimeout);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs statements that return no rows; `what` names the work in an error.
  void Execute(const char* sql, const char* what = "cannot change it");
  // One integer a query returns ("PRAGMA user_version").
  std::int64_t QueryInt(const char* sql);
  std::string QueryText(const char* sql);

  // Throws the InboxError for SQLite's result `code` of `what`.
  [[noreturn]] void Fail(int code, const std::string& what) const;
  sqlite3* handle() { return database_; }
  const std::string& path() const { return path_; }

 private:
  sqlite3* database_ = nullptr;
  std::string path_;
};

// BEGIN IMMEDIATE: the write lock is taken at the start, waiting out the
// busy timeout, so two writers never meet halfway (a deferred transaction
// that reads first could not wait). Rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Database& database);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& database_;
  bool open_ = true;
};

}  // namespace tyx::inbox
