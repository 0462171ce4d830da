// The report's format read back: every record the program can store comes
// back exactly, and bytes that are not what the program writes are refused
// with a reason, never read into other answers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "questionnaire/report_format.h"
#include "tests/support/random_records.h"

namespace tyx::testing {
namespace {

// Three tests drive FormatReport and ReadReport against each other. The first writes records and
// expects equal ones back, the second damages one good report in chosen places and checks the line
// named in each refusal, and the third makes random changes and accepts either a refusal or a
// record that writes the same bytes.
TEST(ReportFormat, EveryRecordTheProgramCanStoreIsReadBackExactly) {
  ApplicationRecord longest;
  // A different letter for each answer makes two swapped fields show up as a mismatch.
  for (int i = 0; i < kAnswerCount; ++i) *AnswerOf(longest, i) = AnswerText(126, static_cast<char>('a' + i));
  ApplicationRecord format;  // answers that look like the format itself
  format.handle = " handle             : Zark";
  // Written between brackets this gives " [   ] ]", so a reader that stopped at the first " ]"
  // would return an empty answer.
  format.reason1 = " ]";
  format.reason2 = " [  ]";
  // A lone line feed belongs to the answer, since only CR LF ends a line.
  format.reason3 = "line one\nline two\n";
  format.contact = "] [";
  format.internetAccessKey = 'y';
  std::vector<ApplicationRecord> records = {ApplicationRecord{}, longest, format};
  // Key 13 is written just before the line's own CR LF, giving 13 13 10, and the first 13 must
  // still come back as the key.
  for (const std::uint8_t key : {0, 10, 13, 32, 78, 255}) {
    ApplicationRecord keyed;
    keyed.internetAccessKey = key;
    records.push_back(keyed);
  }
  std::mt19937 random(2027);
  for (int i = 0; i < 2000; ++i) records.push_back(RandomRecord(random));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ReportReading reading = ReadReport(FormatReport(records[i]));
    ASSERT_TRUE(reading.record.has_value()) << "record " << i << ": line " << reading.line << ": " << reading.reason;
    ASSERT_EQ(*reading.record, records[i]) << "record " << i;
  }
}

struct Refusal {
  const char* what;
  std::string bytes;
  int line;
};

TEST(ReportFormat, BytesThatAreNotAReportAreRefusedWithTheLineAndWhy) {
  ApplicationRecord zark;
  zark.handle = "Zark";
  zark.internetAccessKey = 'Y';
  const std::string good = FormatReport(zark);
  // Changes the first match only, and from must occur in the report, because replace throws when
  // find returns npos.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string bytes = good;
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  std::string bareLineFeeds;
  for (const char c : good) {
    if (c != '\r') bareLineFeeds.push_back(c);
  }
  const std::vector<Refusal> refusals = {
      {"nothing", "", 1},
      {"foreign text", "Hello, world\r\n", 1},
      {"line feeds without carriage returns", bareLineFeeds, 1},
      {"a label changed", replaced(" country            : ", " country          : "), 6},
      {"a fixed line changed", replaced(" why wanna join", " why want to join"), 13},
      {"a bracket lost", replaced(" [  ]\r\n internet", " [  \r\n internet"), 16},
      {"two keys", replaced("[Y/N] : Y", "[Y/N] : YN"), 17},
      {"no key", replaced("[Y/N] : Y", "[Y/N] : "), 17},
      {"cut after a line", good.substr(0, good.find(" sex")), 8},
      {"cut inside the last line", good.substr(0, good.size() - 3), 22},
      {"more after the end", good + "\r\n", 22},
      {"an answer longer than a text holds", replaced(": Zark", ": " + std::string(256, 'x')), 4},
  };
  for (const Refusal& refusal : refusals) {
    const ReportReading reading = ReadReport(refusal.bytes);
    EXPECT_FALSE(reading.record.has_value()) << refusal.what;
    EXPECT_EQ(reading.line, refusal.line) << refusal.what << ": " << reading.reason;
    EXPECT_FALSE(reading.reason.empty()) << refusal.what;
  }
}

// Whatever a mail client or a disk does to a report, what is read is what
// the bytes say: a record is returned only when writing it gives the very
// bytes read.
TEST(ReportFormat, ChangedBytesAreReadOnlyAsTheRecordTheyWrite) {
  std::mt19937 random(437);
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = FormatReport(RandomRecord(random));
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      // Taken afresh for each change because the size moves; three erasures remove at most 12
      // bytes, so the report never becomes empty.
      const std::size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<char>(random() % 256); break;
        case 1: bytes.erase(at, 1 + random() % 4); break;
        default: bytes.insert(at, 1, "\r\n \n"[random() % 4]); break;
      }
    }
    const ReportReading reading = ReadReport(bytes);
    if (!reading.record) {
      ++refused;
      continue;
    }
    // The original record is no yardstick here, as a changed byte inside an answer makes a
    // different but valid record.
    ASSERT_EQ(FormatReport(*reading.record), bytes) << "change " << i;
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace tyx::testing
