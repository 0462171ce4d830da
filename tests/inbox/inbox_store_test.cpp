// The inbox's database: collects that add each application once, votes,
// notes and decisions that record who changed what, two processes at once,
// and failures that leave the file as it was.
#include "inbox/store/inbox_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>

#include "inbox/store/inbox_schema.h"
#include "questionnaire/report_format.h"
#include "tests/support/random_records.h"

namespace tyx::inbox {
namespace {

namespace fs = std::filesystem;

// The process id keeps test runs at the same time apart. Removing first matters when an id comes
// round again and an earlier run left its folder behind.
fs::path FreshFolder(const std::string& name) {
  const fs::path path = fs::temp_directory_path() / ("tyx-inbox-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// Two calls with the same handle give equal records. The tests rely on that to offer one
// application from several places and have it recognised as known.
ApplicationRecord Named(const std::string& handle) {
  ApplicationRecord record;
  record.handle = handle;
  record.country = "Sweden";
  record.internetAccessKey = 'y';
  return record;
}

// An item recognised as an application, read directly and not recovered from text. Tests overwrite
// the fields they need different, such as kind, inside or recovered.
FoundItem Found(const ApplicationRecord& record, const std::string& path, UnixSeconds time = 1000) {
  FoundItem item;
  item.kind = "file";
  item.path = path;
  item.time = time;
  item.recognition.record = record;
  return item;
}

// A clock the test moves.
struct TestClock {
  UnixSeconds now = 1'800'000'000;
  Clock clock() {
    // The function holds a pointer to this object, so moving now is seen by a store already open,
    // and the object has to outlive that store.
    return [this] { return now; };
  }
};

class InboxStoreTest : public ::testing::Test {
 protected:
  // Named after the running test, so each test has a database to itself.
  void SetUp() override { folder_ = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path() const { return (folder_ / "inbox.db").string(); }
  // Collects the items in one transaction; the outcomes.
  std::vector<CollectOutcome> Collect(InboxStore& store, const std::vector<FoundItem>& items) {
    // A collection that goes out of scope without Commit leaves nothing in the inbox, so the
    // outcomes returned here only count because of the Commit after the loop.
    InboxStore::Collection collection(store, "collector");
    std::vector<CollectOutcome> outcomes;
    for (const FoundItem& item : items) outcomes.push_back(collection.Add(item));
    collection.Commit();
    return outcomes;
  }
  fs::path folder_;
  // A member of the fixture, so it outlives the stores the test bodies create with its clock.
  TestClock time_;
};

using O = CollectOutcome;

// The store is closed again before a plain SQLite connection opens the file, so the answers come
// from what was written to the file and not from the store's own settings. Write-ahead logging is
// one of the modes a database keeps between connections.
TEST_F(InboxStoreTest, ANewInboxIsAWriteAheadLogDatabaseOfTheLatestVersion) {
  { InboxStore store(Path(), true); }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &raw), SQLITE_OK);
  const auto pragma = [&](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr);
    sqlite3_step(statement);
    // The text belongs to the statement and is gone after finalize, so it is copied into the
    // string first.
    std::string value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
  };
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(pragma("PRAGMA user_version"), std::to_string(LatestSchemaVersion()));
  EXPECT_EQ(pragma("PRAGMA application_id"), std::to_string(kInboxApplicationId));
  sqlite3_close(raw);
}

TEST_F(InboxStoreTest, ACollectAddsEachReportOnceWithEverySourceAndASecondAddsNothing) {
  InboxStore store(Path(), true, time_.clock());
  // The same record as the first item, from another place and with the earlier time 900 against
  // the default 1000.
  FoundItem inMail = Found(Named("Zark"), "/mail/Maildir", 900);
  inMail.kind = "maildir";
  inMail.inside = "message 1: text";
  inMail.recognition.recovered = true;
  FoundItem other;
  other.kind = "file";
  other.path = "/reports/notes.txt";
  // No record is set, only the reason it was turned down, which is what makes it NotAnApplication.
  other.recognition.reason = "it is not a report";
  const std::vector<FoundItem> items = {Found(Named("Zark"), "/reports/a/apply.nfo"),
                                        Found(Named("Hexfern"), "/reports/b/apply.nfo"), inMail, other};
  // The mail is Known within the very same collect, because the first item already brought an
  // equal record.
  EXPECT_EQ(Collect(store, items), (std::vector<O>{O::New, O::New, O::Known, O::NotAnApplication}));
  // Running the same items again adds no application, no source and no second entry among the
  // others; the counts below are taken after both runs.
  EXPECT_EQ(Collect(store, items), (std::vector<O>{O::Known, O::Known, O::Known, O::NotAnApplication}));

  const std::vector<ApplicationSummary> all = store.Applications("zark");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].record, Named("Zark"));
  EXPECT_EQ(all[0].received, 900);  // its earliest source
  EXPECT_EQ(all[0].status, ApplicationStatus::New);
  EXPECT_FALSE(all[0].recovered);   // one of its sources is the file itself
  const ApplicationDetail zark = store.Application(all[0].id, "zark");
  // The maildir source was added second but comes first, having the earlier time. It keeps its own
  // recovered flag even though the application as a whole is not marked.
  ASSERT_EQ(zark.sources.size(), 2u);
  EXPECT_EQ(zark.sources[0].kind, "maildir");
  EXPECT_TRUE(zark.sources[0].recovered);
  // One entry for two sources and two collects: only the item that created the application is
  // written to the history.
  ASSERT_EQ(zark.changes.size(), 1u);
  EXPECT_EQ(zark.changes[0].what, "collected");
  EXPECT_EQ(zark.changes[0].member, "collector");
  ASSERT_EQ(store.Others().size(), 1u);
  EXPECT_EQ(store.Others()[0].reason, "it is not a report");
}

// Recovered is a mark of the application only as long as no source holds the report itself. An
// item that was turned down is not settled for good either: its path is judged afresh at the next
// collect.
TEST_F(InboxStoreTest, AReportRecoveredFromTextAloneIsMarkedAndAFixedFileIsLookedAtAgain) {
  InboxStore store(Path(), true, time_.clock());
  FoundItem text = Found(Named("Zark"), "/mail/inbox.mbox");
  text.recognition.recovered = true;
  FoundItem broken;
  broken.kind = "file";
  broken.path = "/reports/x/apply.nfo";
  broken.recognition.reason = "line 8: cut short";
  broken.recognition.damaged = true;
  Collect(store, {text, broken});
  EXPECT_TRUE(store.Applications("")[0].recovered);
  EXPECT_EQ(store.Others().size(), 1u);
  // The damaged file was mended: the same source now holds an application.
  EXPECT_EQ(Collect(store, {Found(Named("Hexfern"), "/reports/x/apply.nfo")}), (std::vector<O>{O::New}));
  // The entry for that path has to go, or the mended file would be listed both as an application
  // and as turned down.
  EXPECT_TRUE(store.Others().empty());
}

TEST_F(InboxStoreTest, ACollectThatIsNotCommittedLeavesNothing) {
  InboxStore store(Path(), true, time_.clock());
  {
    // Leaves the scope without Commit, as when a collect is broken off by an exception.
    InboxStore::Collection collection(store, "collector");
    collection.Add(Found(Named("Zark"), "/a"));
  }
  EXPECT_TRUE(store.Applications("").empty());
}

TEST_F(InboxStoreTest, VotesNotesAndDecisionsRecordWhoChangedWhatFromWhatToWhat) {
  InboxStore store(Path(), true, time_.clock());
  Collect(store, {Found(Named("Zark"), "/a")});
  const std::int64_t id = store.Applications("")[0].id;
  store.Vote(id, "hexfern", true);
  // Moving the clock separates the first vote from everything after it, so the times checked at
  // the end show when each change was written.
  time_.now += 60;
  store.Vote(id, "hexfern", true);  // the same vote again changes nothing
  store.Vote(id, "moonvale", false);
  // Hexfern changes from yes to no. A member has one vote, so the count ends at 0 yes and 2 no,
  // not 1 and 2.
  store.Vote(id, "hexfern", false);
  store.AddNote(id, "moonvale", "Nice intro, weak on the music");
  store.Decide(id, "moonvale", ApplicationStatus::Declined);

  const ApplicationSummary summary = store.Applications("hexfern")[0];
  EXPECT_EQ(summary.yes, 0);
  EXPECT_EQ(summary.no, 2);
  // ownVote is optional: an empty one does not equal false, so this also proves that a vote was
  // found. For zark, who did not vote, it has to be empty.
  EXPECT_EQ(summary.ownVote, false);
  EXPECT_EQ(summary.status, ApplicationStatus::Declined);
  EXPECT_FALSE(store.Applications("zark")[0].ownVote.has_value());

  const ApplicationDetail detail = store.Application(id, "hexfern");
  std::vector<std::string> changes;
  for (const ChangeEntry& change : detail.changes) {
    changes.push_back(change.member + " " + change.what + " " + change.from + ">" + change.to);
  }
  // The order is the order of the calls. The first vote writes two entries, as it also takes the
  // status from new to voting; the repeated vote writes none; the changed vote names both its old
  // and its new value.
  EXPECT_EQ(changes, (std::vector<std::string>{"collector collected >new", "hexfern vote >yes",
                                               "hexfern status new>voting", "moonvale vote >no",
                                               "hexfern vote yes>no", "moonvale note >Nice intro, weak on the music",
                                               "moonvale status voting>declined"}));
  // Entry 1 is the first vote, before the clock moved, and entry 3 is moonvale's vote, 60 seconds
  // later.
  EXPECT_EQ(detail.changes[1].at, 1'800'000'000);
  EXPECT_EQ(detail.changes[3].at, 1'800'000'060);
  ASSERT_EQ(detail.notes.size(), 1u);
  EXPECT_EQ(detail.notes[0].member, "moonvale");
}

TEST_F(InboxStoreTest, ChangesAgainstTheRulesAreRefusedAndChangeNothing) {
  InboxStore store(Path(), true, time_.clock());
  Collect(store, {Found(Named("Zark"), "/a")});
  const std::int64_t id = store.Applications("")[0].id;
  store.Decide(id, "moonvale", ApplicationStatus::Accepted);
  // Returns Failed when nothing is thrown, a kind no line below expects, so a change that wrongly
  // goes through is noticed.
  const auto kindOf = [](const std::function<void()>& change) {
    try {
      change();
    } catch (const InboxError& error) {
      return error.kind();
    }
    return InboxError::Kind::Failed;
  };
  using K = InboxError::Kind;
  EXPECT_EQ(kindOf([&] { store.Vote(id, "hexfern", true); }), K::Refused);  // decided
  // Only one application was collected, so the next id does not exist.
  EXPECT_EQ(kindOf([&] { store.Vote(id + 1, "hexfern", true); }), K::NotFound);
  EXPECT_EQ(kindOf([&] { store.AddNote(id, "hexfern", "   "); }), K::Refused);
  EXPECT_EQ(kindOf([&] { store.AddNote(id, "hexfern", "two\nlines"); }), K::Refused);
  // The byte 0xff cannot occur in UTF-8. The override on the next line is well-formed UTF-8 and
  // has to be refused for the character it is; its literal is split because the e of enif is a hex
  // digit.
  EXPECT_EQ(kindOf([&] { store.AddNote(id, "hexfern", "\xff"); }), K::Refused);
  EXPECT_EQ(kindOf([&] { store.AddNote(id, "hexfern", "fine \xe2\x80\xae" "enif"); }), K::Refused);  // RLO
  // Here the note is fine and the member's name holds the escape byte: names are held to the rule
  // as well.
  EXPECT_EQ(kindOf([&] { store.AddNote(id, "hex\x1b[2Jfern", "hi"); }), K::Refused);
  EXPECT_EQ(kindOf([&] { store.SetThresholds("hexfern", {0, 3}); }), K::Refused);
  // The history is the proof that the refusals wrote nothing, since each change that succeeds adds
  // an entry.
  EXPECT_EQ(store.Application(id, "").changes.size(), 2u);  // collected, accepted
  // Setting the status back to Voting lifts the refusal seen above, and the same vote now goes in.
  store.Decide(id, "moonvale", ApplicationStatus::Voting);  // opened again
  store.Vote(id, "hexfern", true);
  EXPECT_EQ(store.Applications("")[0].yes, 1);
  store.SetThresholds("moonvale", {2, 4});
  EXPECT_EQ(store.CurrentThresholds(), (Thresholds{2, 4}));
}

TEST_F(InboxStoreTest, OtherDatabasesNewerInboxesAndMissingOnesAreNamed) {
  // Tries to open the same path again and again while the test changes what lies there. It gives
  // the kind and the text, or Failed and opened when the store opens.
  const auto kindOf = [&](bool create) {
    try {
      InboxStore store(Path(), create);
    } catch (const InboxError& error) {
      return std::make_pair(error.kind(), std::string(error.what()));
    }
    return std::make_pair(InboxError::Kind::Failed, std::string("opened"));
  };
  // With no file yet and create false, the store has to say so and not make one.
  EXPECT_EQ(kindOf(false).first, InboxError::Kind::NoInbox);
  sqlite3* raw = nullptr;
  sqlite3_open(Path().c_str(), &raw);
  sqlite3_exec(raw, "CREATE TABLE photos (id INTEGER)", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  // Even with create true, a database that holds someone else's table is refused and not turned
  // into an inbox.
  EXPECT_EQ(kindOf(true).first, InboxError::Kind::Damaged);
  fs::remove(Path());
  { InboxStore store(Path(), true); }
  sqlite3_open(Path().c_str(), &raw);
  // A version above any this program knows stands for an inbox written by a later one.
  sqlite3_exec(raw, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  const auto newer = kindOf(false);
  EXPECT_EQ(newer.first, InboxError::Kind::Damaged);
  EXPECT_NE(newer.second.find("newer tyx-inbox"), std::string::npos) << newer.second;
}

TEST_F(InboxStoreTest, AReadOnlyInboxIsReadAndEveryChangeIsRefusedNamingIt) {
  {
    InboxStore store(Path(), true, time_.clock());
    Collect(store, {Found(Named("Zark"), "/a")});
  }
  // Done after the writing store is closed, so the one below meets a file it may only read from
  // the start.
  fs::permissions(Path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  InboxStore store(Path(), false, time_.clock());
  ASSERT_EQ(store.Applications("").size(), 1u);
  try {
    store.Vote(store.Applications("")[0].id, "hexfern", true);
    // Without this, a vote that goes through would skip the catch and the test would pass that
    // far.
    FAIL() << "a vote went into a read-only inbox";
  } catch (const InboxError& error) {
    EXPECT_EQ(error.kind(), InboxError::Kind::ReadOnly) << error.what();
    EXPECT_NE(std::string(error.what()).find("nothing was changed"), std::string::npos) << error.what();
  }
  // The store stays usable after the refusal, and the count shows the vote left no trace.
  EXPECT_EQ(store.Applications("")[0].yes, 0);
}

// A file-size limit stops the database growing: the collect fails with a
// clear error and the inbox is as it was, whole.
TEST_F(InboxStoreTest, AFullDiskFailsTheCollectAndLeavesTheInboxAsItWas) {
  {
    InboxStore store(Path(), true, time_.clock());
    Collect(store, {Found(Named("Zark"), "/a")});
  }
  // The limit holds for a whole process and cannot be raised again without privilege, so a child
  // takes it on. The store above is closed first, because an SQLite connection must not be carried
  // across a fork.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills the process. Ignored, it lets the write past the limit fail
    // with an error, which the store can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 256 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      InboxStore store(Path(), false);
      // A fixed seed gives the same records on every run, so the limit is met at the same point.
      std::mt19937 random(5);
      InboxStore::Collection collection(store, "collector");
      // The limit may be hit while adding or only at Commit; both lie in the try, so either
      // counts.
      for (int i = 0; i < 2000; ++i) collection.Add(Found(testing::RandomRecord(random), "/r/" + std::to_string(i)));
      collection.Commit();
    } catch (const InboxError& error) {
      // _exit leaves at once, so the child does not go on with the test framework's own work or
      // flush output copied from the parent. The code carries the result: 0 for the expected
      // error, 2 for another one.
      _exit(error.kind() == InboxError::Kind::Full && std::string(error.what()).find("the disk is full or takes no more") !=
                                                          std::string::npos
                ? 0
                : 2);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the collect went through; 2: another error";
  // Opened by the parent, which has no limit, after the child has gone. Only the application from
  // before may be there.
  InboxStore store(Path(), false);
  EXPECT_EQ(store.Applications("").size(), 1u);
  sqlite3* raw = nullptr;
  sqlite3_open(Path().c_str(), &raw);
  sqlite3_stmt* check = nullptr;
  // SQLite answers with the single row ok when it finds nothing wrong in the file.
  sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr);
  sqlite3_step(check);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(raw);
}

// Two members' processes vote 200 times each on the same inbox at once:
// every vote is recorded, none fails with "database is locked".
TEST_F(InboxStoreTest, TwoProcessesVotingAtOnceLoseNoVote) {
  constexpr int kApplications = 200;
  {
    InboxStore store(Path(), true);
    InboxStore::Collection collection(store, "collector");
    // Handle and path both carry the number, so no two count as the same application. In a new
    // database their ids run from 1 to 200, which the voters' loop relies on.
    for (int i = 0; i < kApplications; ++i) collection.Add(Found(Named("applicant " + std::to_string(i)), "/" + std::to_string(i)));
    collection.Commit();
  }
  // Nothing is ever written to the pipe; its closing is the starting signal.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> voters;
  for (const char* member : {"hexfern", "moonvale"}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A read sees the end of the pipe only when every copy of the writing end is closed. A child
      // that kept its own would wait for ever, and so would the other one.
      close(start[1]);
      char go = 0;
      // At the end of the pipe read returns 0; anything else means the start did not work, and
      // exit code 3 tells that apart from a failed vote.
      if (read(start[0], &go, 1) != 0) _exit(3);  // both start when the pipe closes
      try {
        InboxStore store(Path(), false);
        // Each voter opens a store of its own after the fork. Both walk the ids in the same order,
        // so they keep meeting on the same rows; one votes yes and the other no, so the counts can
        // be told apart.
        for (int id = 1; id <= kApplications; ++id) store.Vote(id, member, std::string(member) == "hexfern");
      } catch (const InboxError& error) {
        std::fprintf(stderr, "%s: %s\n", member, error.what());
        _exit(1);
      }
      _exit(0);
    }
    voters.push_back(child);
  }
  close(start[0]);
  // The parent's copy is the last one it holds, so this lets both voters go.
  close(start[1]);
  for (const pid_t voter : voters) {
    int status = 0;
    waitpid(voter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  InboxStore store(Path(), false);
  int votes = 0;
  for (const ApplicationSummary& application : store.Applications("hexfern")) {
    // Each application must end with one yes and one no, 400 in all. A lost vote would show in the
    // sum, and a lost yes also in the lines below.
    votes += application.yes + application.no;
    EXPECT_EQ(application.yes, 1);
    EXPECT_EQ(application.ownVote, true);
  }
  EXPECT_EQ(votes, 2 * kApplications);
}

}  // namespace
}  // namespace tyx::inbox
