#pragma once
// The inbox: one SQLite database file holding each application's report
// bytes (so it outlives the folder it came from), its answers, where it was
// found, its votes, notes and every change (who, what, from, to, when).
// Each change is one transaction; two members may use the file at once: a
// writer waits for the other's transaction (the busy timeout), readers never
// wait (WAL). A failure leaves the database as it was.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inbox/inbox_book.h"
#include "inbox/report_recognition.h"
#include "inbox/store/sqlite_database.h"

namespace tyx::inbox {

// Far longer than any change takes; a collect of many thousand files
// holds the write lock for seconds.
inline constexpr std::chrono::milliseconds kBusyTimeout{60000};

using Clock = std::function<UnixSeconds()>;
UnixSeconds SystemClock();

// One thing a source holds, as a collect found it.
struct FoundItem {
  std::string kind;    // "file", "zip", "maildir", "mbox", "mail"
  std::string path;    // the file or folder, as given to the collect
  std::string inside;  // the entry or message in it, or empty
  UnixSeconds time = 0;  // its own time, or 0 when it has none
  Recognition recognition;
  std::vector<ContainedEntry> contents;
};

enum class CollectOutcome { New, Known, NotAnApplication };

class InboxStore : public InboxBook {
 public:
  // Opens the inbox at `path` (making it when `create`), bringing an older
  // one up to date; a file whose permission bits let nobody write it (root
  // included) is only read, and every change to it is refused. Throws
  // InboxError.
  InboxStore(const std::string& path, bool create, Clock clock = SystemClock,
             std::chrono::milliseconds busyTimeout = kBusyTimeout);
  ~InboxStore() override;

  std::vector<ApplicationSummary> Applications(const std::string& member) override;
  ApplicationDetail Application(std::int64_t id, const std::string& member) override;
  void Vote(std::int64_t id, const std::string& member, bool yes) override;
  void AddNote(std::int64_t id, const std::string& member, const std::string& text) override;
  void Decide(std::int64_t id, const std::string& member, ApplicationStatus status) override;
  Thresholds CurrentThresholds() override;

  void SetThresholds(const std::string& member, const Thresholds& thresholds);
  // What collects found that is not an application, with the reasons.
  std::vector<OtherEntry> Others();

  // One collect, in one transaction: nothing of it is kept unless it is
  // committed whole.
  class Collection {
   public:
    Collection(InboxStore& store, const std::string& member);
    ~Collection();
    CollectOutcome Add(const FoundItem& item);
    void Commit();

   private:
    struct Statements;
    InboxStore& store_;
    std::string member_;
    UnixSeconds now_;
    Transaction transaction_;
    std::unique_ptr<Statements> statements_;
  };

  const std::string& path() const { return database_.path(); }

 private:
  // The application's status; throws NotFound.
  ApplicationStatus StatusOf(std::int64_t id);
  void RecordChange(std::int64_t id, const std::string& member, const std::string& what, const std::string& from,
                    const std::string& to, UnixSeconds at);

  Database database_;
  Clock clock_;
};

}  // namespace tyx::inbox
