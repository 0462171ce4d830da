// ZIP archives read for their reports and listed, never unpacked: a bomb,
// a 1 GB member, a name that climbs out, a cut archive and one with too
// many entries are each bounded and named.
#include "inbox/collect/zip_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "tests/inbox/fixtures.h"

namespace tyx::inbox {
namespace {

using namespace fixtures;

class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ZipReaderTest, AReportAtAnyDepthInAnyCaseIsReadAndTheRestListedBySize) {
  const fs::path zip = folder_ / "zk-app.zip";
  WriteZip(zip, {{"zk-app/", ""}, {"zk-app/work/demo.exe", std::string(5000, 'x')},
                 {"zk-app/Docs/APPLY.NFO", FormatReport(Applicant("Zark"))}, {"readme.txt", "hello"}});
  const std::string before = ReadFile(zip);
  for (const ZipReading& reading : {ReadZipFile(zip.string()), ReadZip(ReadFile(zip))}) {
    ASSERT_EQ(reading.reports.size(), 1u) << reading.problem;
    EXPECT_EQ(reading.reports[0].entry, "zk-app/Docs/APPLY.NFO");
    ASSERT_TRUE(reading.reports[0].recognition.record);
    EXPECT_EQ(*reading.reports[0].recognition.record, Applicant("Zark"));
    EXPECT_EQ(reading.reports[0].time, 1'700'000'000);
    EXPECT_EQ(reading.entries, (std::vector<ContainedEntry>{{"zk-app/work/demo.exe", 5000}, {"readme.txt", 5}}));
    EXPECT_TRUE(reading.problem.empty());
    EXPECT_TRUE(reading.warnings.empty());
  }
  EXPECT_EQ(ReadFile(zip), before);
}

// A 1 GB member and a bomb (zeros that unpack a thousand times larger) are
// listed by their sizes; named apply.nfo, no more than a report's length of
// one is ever unpacked, and the reading stays small.
TEST_F(ZipReaderTest, HugeMembersAndBombsAreListedAndNeverUnpacked) {
  const fs::path zip = folder_ / "bomb.zip";
  constexpr std::int64_t kGigabyte = std::int64_t{1} << 30;
  WriteZip(zip, {{"video.avi", "", kGigabyte}, {"apply.nfo", "", kGigabyte / 8}});
  EXPECT_LT(fs::file_size(zip), 8u << 20);
  const auto peakKilobytes = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  };
  const long before = peakKilobytes();
  ZipReading reading = ReadZipFile(zip.string());
  EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "kilobytes more at the peak";
  ASSERT_EQ(reading.reports.size(), 1u);
  EXPECT_FALSE(reading.reports[0].recognition.record);
  EXPECT_NE(reading.reports[0].recognition.reason.find("more than any report"), std::string::npos)
      << reading.reports[0].recognition.reason;
  EXPECT_EQ(reading.entries, (std::vector<ContainedEntry>{{"video.avi", kGigabyte}}));
}

TEST_F(ZipReaderTest, NamesThatClimbOutCutArchivesAndTooManyEntriesAreNamed) {
  const fs::path climbing = folder_ / "climb.zip";
  WriteZip(climbing, {{"../../etc/apply.nfo", FormatReport(Applicant("Zark"))}, {"/etc/passwd", "root"}});
  ZipReading reading = ReadZipFile(climbing.string());
  ASSERT_EQ(reading.reports.size(), 1u);
  EXPECT_TRUE(reading.reports[0].recognition.record);  // read, as nothing is unpacked
  ASSERT_EQ(reading.warnings.size(), 2u);
  EXPECT_NE(reading.warnings[0].find("\"../../etc/apply.nfo\" names a place outside"), std::string::npos)
      << reading.warnings[0];

  const fs::path whole = folder_ / "whole.zip";
  WriteZip(whole, {{"apply.nfo", FormatReport(Applicant("Zark"))}, {"work.bin", std::string(100000, 'w')}});
  const std::string bytes = ReadFile(whole);
  ZipReading cut = ReadZip(bytes.substr(0, bytes.size() / 2));
  ASSERT_EQ(cut.reports.size(), 1u) << cut.problem;  // read from the front, up to the cut
  EXPECT_TRUE(cut.reports[0].recognition.record);
  EXPECT_FALSE(cut.problem.empty());

  const ZipReading foreign = ReadZip("this is not an archive at all");
  EXPECT_TRUE(foreign.reports.empty());
  EXPECT_NE(foreign.problem.find("not a ZIP archive"), std::string::npos) << foreign.problem;

  std::vector<Member> many;
  for (std::size_t i = 0; i <= kMostZipEntries; ++i) many.push_back({"f" + std::to_string(i), "x"});
  const fs::path crowded = folder_ / "many.zip";
  WriteZip(crowded, many);
  const ZipReading full = ReadZipFile(crowded.string());
  EXPECT_EQ(full.entries.size(), kMostZipEntries);
  ASSERT_EQ(full.warnings.size(), 1u);
  EXPECT_NE(full.warnings[0].find("more than 10000 entries"), std::string::npos);
}

}  // namespace
}  // namespace tyx::inbox
