// A collect over a tree of every kind of source: each report found once
// with where it was, everything else named with its reason, hidden names
// passed over and counted, and no source's bytes or times changed.
#include "inbox/collect/collector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "tests/inbox/fixtures.h"

namespace tyx::inbox {
namespace {

using namespace fixtures;

// Every file's bytes and modification time.
std::map<std::string, std::pair<std::string, std::int64_t>> Snapshot(const fs::path& root) {
  // Keyed by full path, so comparing two of these maps also shows a file that was added or
  // removed.
  std::map<std::string, std::pair<std::string, std::int64_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    // Unlike stat, lstat does not follow a link, so a symbolic link fails the regular-file test
    // below and its target is recorded under its own path only.
    lstat(entry.path().c_str(), &status);
    if (S_ISREG(status.st_mode)) {
      // Nanoseconds let a rewrite with the same bytes show even within one second.
      files[entry.path().string()] = {ReadFile(entry.path()), status.st_mtim.tv_sec * 1'000'000'000 + status.st_mtim.tv_nsec};
    }
  }
  return files;
}

// Stands in for the inbox's store: the item callback answers New, Known or NotAnApplication, and
// the collector's tally is then checked against those answers. Each test gets its own object, so
// what has been seen does not carry over from one test to the next.
class CollectorTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = FreshFolder("collector"); }
  void TearDown() override { fs::remove_all(root_); }

  // Collects `paths`; the items handed on, each application's first
  // sighting New and later ones Known.
  CollectTally Collect(const std::vector<std::string>& paths) {
    // The items and events start afresh with each call but `seen_` stays, so a second call in the
    // same test would get Known for the same reports.
    items_.clear();
    events_.clear();
    Collector collector(
        [this](const FoundItem& item) {
          items_.push_back(item);
          // Items without a record are kept in `items_` too; they just never enter `seen_`.
          if (!item.recognition.record) return CollectOutcome::NotAnApplication;
          // The report's full text is the identity, so the same answers found in a folder and in a
          // ZIP count as one application.
          const std::string report = FormatReport(*item.recognition.record);
          return seen_.insert(report).second ? CollectOutcome::New : CollectOutcome::Known;
        },
        [this](const CollectEvent& event) {
          if (event.kind != CollectEvent::Kind::Item) events_.push_back(event);
        });
    // One collector takes all the paths, so its tally is the sum over them.
    for (const std::string& path : paths) collector.Collect(path);
    return collector.tally();
  }

  fs::path root_;
  std::vector<FoundItem> items_;
  std::vector<CollectEvent> events_;
  std::set<std::string> seen_;
};

TEST_F(CollectorTest, EveryKindOfSourceInOneCallEachReportOnce) {
  const fs::path door = root_ / "bbs" / "applications";
  WriteFile(door / "Zark" / "apply.nfo", FormatReport(Applicant("Zark")));
  WriteFile(door / "2026-12-17T101502Z-Hexfern" / "apply.nfo", FormatReport(Applicant("Hexfern")));
  WriteFile(door / ".new.Moon.ab12cd34" / "apply.nfo", "\r\n   okay, check");  // a door still writing
  WriteFile(root_ / "home" / "apply" / "applicants" / "2026-12-17T1015Z-x1" / "apply.nfo",
            FormatReport(Applicant("Moonvale")));
  WriteFile(root_ / "home" / "apply" / "notes.txt", "remember to answer Zark\n");
  std::string cut = FormatReport(Applicant("Cut"));
  // Half a report still starts like one, so the reason expected below names a line instead of
  // saying that it is not a report.
  WriteFile(root_ / "home" / "apply" / "cut" / "apply.nfo", cut.substr(0, cut.size() / 2));
  WriteZip(root_ / "zips" / "mv-app.zip", {{"MV/APPLY.NFO", FormatReport(Applicant("Moonvale"))}, {"MV/demo.exe", "MZ"}});
  WriteZip(root_ / "zips" / "photos.zip", {{"me.jpg", "jpeg"}});
  const fs::path maildir = root_ / "Maildir";
  // A Maildir keeps messages still being delivered in `tmp`; the one written there must not turn
  // up in the counts.
  fs::create_directories(maildir / "tmp");
  WriteFile(maildir / "new" / "1700000000.M1P1.host",
            Unix(Message("m1@x", PageMailText(Applicant("Pasted")), {})));
  // The part from ":2," on holds the Maildir flags, which change as mail is read; the place
  // expected below leaves it out.
  WriteFile(maildir / "cur" / "1700000001.M2P2.host:2,S",
            Unix(Message("m2@x", "hi\r\n", {{"apply.nfo", "application/octet-stream", FormatReport(Applicant("Zark"))}})));
  WriteFile(maildir / "cur" / "1700000002.M3P3.host:2,", Unix(Message("m3@x", "lunch?\r\n", {})));
  WriteFile(maildir / "tmp" / "1700000003.M4P4.host", "half delivered");
  WriteFile(root_ / "mail" / "applications.mbox",
            "From x@y Tue Nov 14 22:13:20 2023\n" +
                Unix(Message("b1@x", "see it\r\n", {{"Apply.nfo", "text/plain", FormatReport(Applicant("Boxed"))}})));
  // The target is collected on its own, so following the link would add a third Known instead of
  // an item among the others.
  fs::create_symlink(door / "Zark" / "apply.nfo", root_ / "home" / "apply" / "link.nfo");
  const auto before = Snapshot(root_);

  // The order of the paths decides which sighting is New: Zark's folder comes before the mail, and
  // Moonvale's before the ZIP.
  const CollectTally tally = Collect({(root_ / "bbs").string(), (root_ / "home").string(), (root_ / "zips").string(),
                                      maildir.string(), (root_ / "mail" / "applications.mbox").string()});
  EXPECT_EQ(tally.newApplications, 5u);  // Zark, Hexfern, Moonvale, Pasted, Boxed
  EXPECT_EQ(tally.known, 2u);            // Moonvale in the ZIP, Zark in the mail
  EXPECT_EQ(tally.others, 5u);           // notes.txt, the cut report, the link, photos.zip, the lunch mail
  EXPECT_EQ(tally.passedOver, 1u);       // the door's unfinished folder
  EXPECT_TRUE(tally.missing.empty());

  // The kind is part of the key because one applicant can be found in two sources. The pointers
  // hold as long as `items_` is not changed.
  std::map<std::string, const FoundItem*> byHandle;
  for (const FoundItem& item : items_) {
    if (item.recognition.record) byHandle.emplace(item.recognition.record->handle + " " + item.kind, &item);
  }
  // Has to stop the test on failure: operator[] would otherwise insert a null pointer that the
  // next line follows.
  ASSERT_TRUE(byHandle.count("Moonvale zip"));
  EXPECT_EQ(byHandle["Moonvale zip"]->inside, "entry MV/APPLY.NFO");
  // Lists what lay beside the report, not the report itself; "MZ" gives the size 2.
  EXPECT_EQ(byHandle["Moonvale zip"]->contents, (std::vector<ContainedEntry>{{"MV/demo.exe", 2}}));
  ASSERT_TRUE(byHandle.count("Pasted maildir"));
  EXPECT_EQ(byHandle["Pasted maildir"]->inside, "message 1700000000.M1P1.host, text");
  EXPECT_TRUE(byHandle["Pasted maildir"]->recognition.recovered);
  EXPECT_EQ(byHandle["Pasted maildir"]->path, fs::canonical(maildir).string());
  ASSERT_TRUE(byHandle.count("Zark maildir"));
  EXPECT_EQ(byHandle["Zark maildir"]->inside, "message 1700000001.M2P2.host, attachment apply.nfo");
  // The message's file name begins with 1700000001, one second later, so this value can only have
  // come from the Date header.
  EXPECT_EQ(byHandle["Zark maildir"]->time, 1'700'000'000);  // the mail's date
  ASSERT_TRUE(byHandle.count("Boxed mbox"));
  EXPECT_EQ(byHandle["Boxed mbox"]->inside, "message <b1@x>, attachment Apply.nfo");

  std::string reasons;
  for (const CollectEvent& event : events_) reasons += event.text + "\n";
  EXPECT_NE(reasons.find("notes.txt\": it is not a report"), std::string::npos) << reasons;
  EXPECT_NE(reasons.find("cut/apply.nfo\": line "), std::string::npos) << reasons;
  EXPECT_NE(reasons.find("link.nfo\": a symbolic link"), std::string::npos) << reasons;
  EXPECT_NE(reasons.find("photos.zip\": no apply.nfo in the archive"), std::string::npos) << reasons;
  EXPECT_NE(reasons.find("message 1700000002.M3P3.host): no report in it"), std::string::npos) << reasons;

  EXPECT_EQ(Snapshot(root_), before) << "a collect changed a source";
}

// The missing path is given first, so the count of one shows that the collect went on after it.
TEST_F(CollectorTest, APathThatIsNotThereIsNamedAndTheOthersAreStillCollected) {
  WriteFile(root_ / "a" / "apply.nfo", FormatReport(Applicant("Zark")));
  const CollectTally tally = Collect({(root_ / "gone").string(), (root_ / "a").string()});
  EXPECT_EQ(tally.newApplications, 1u);
  ASSERT_EQ(tally.missing.size(), 1u);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_[0].kind, CollectEvent::Kind::Missing);
  EXPECT_NE(events_[0].text.find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace tyx::inbox
