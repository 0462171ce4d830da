// Reports recognised in files and recovered from mail text: a record comes
// back only as the applicant gave it. Every change a mail program or a
// copying tool makes is either undone exactly (and the report marked as
// recovered) or refused with its reason.
#include "inbox/report_recognition.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "questionnaire/report_format.h"
#include "tests/inbox/fixtures.h"
#include "tests/inbox/rewrapping.h"
#include "tests/support/random_records.h"

namespace tyx::inbox {
namespace {

using testing::RandomRecord;

ApplicationRecord Zark() { return fixtures::Applicant("Zark"); }

// The report's lines without their line ends.
std::vector<std::string> Lines(const ApplicationRecord& record) {
  std::vector<std::string> lines;
  for (std::string line : ReportLines(record)) lines.push_back(line.substr(0, line.size() - 2));
  return lines;
}

// What a mail program may do to the report's text.
struct MailChange {
  std::string lineEnd = "\r\n";
  bool utf8 = false;       // the page's mail text: each byte as its picture in UTF-8
  int flowedWidth = 0;     // format=flowed, soft breaks past this width
  bool delSp = false;
  bool stuff = true;       // a space before each line that begins with one
  bool trim = false;       // spaces at the ends of lines removed
  int hardWidth = 0;       // long lines broken in two, as a plain-text mail program does
  std::optional<rewrapping::Wrapper> rewrapper;  // or as this one does, at this width
  std::size_t rewrapWidth = 72;
  bool rewrapBytes = false;  // counting bytes, not UTF-8 characters
  std::string before;      // the mail's own lines around the report
  std::string after;
};

MailChange Change(const char* lineEnd, bool utf8) {
  MailChange change;
  change.lineEnd = lineEnd;
  change.utf8 = utf8;
  return change;
}

MailChange Flowed(int width, bool delSp = false, bool stuff = true) {
  MailChange change = Change("\r\n", true);
  change.flowedWidth = width;
  change.delSp = delSp;
  change.stuff = stuff;
  return change;
}

MailChange Trimming(MailChange change) {
  change.trim = true;
  return change;
}

std::string Trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string Changed(const ApplicationRecord& record, const MailChange& change) {
  std::vector<std::string> physical;
  for (std::string line : Lines(record)) {
    if (change.utf8) line = Cp437ToUtf8(line);
    if (change.trim) line = Trimmed(line);
    if (change.rewrapper) {
      for (const std::string& piece :
           rewrapping::Rewrapped(line, *change.rewrapper, change.rewrapWidth, change.utf8, change.rewrapBytes)) {
        physical.push_back(piece);
      }
      continue;
    }
    const std::size_t width = static_cast<std::size_t>(change.flowedWidth ? change.flowedWidth : change.hardWidth);
    while (width && line.size() > width) {
      std::size_t cut = 0;
      if (change.flowedWidth && change.delSp) {
        cut = width;  // anywhere, with a space added that the reader removes
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        if (cut == 0) break;
        physical.push_back(line.substr(0, cut) + " ");
        line = line.substr(cut);
        continue;
      }
      const std::size_t space = line.rfind(' ', width - 1);
      if (space == std::string::npos || space == 0) break;
      cut = space + 1;
      // flowed keeps the space at the end of the line; a plain wrap drops it
      physical.push_back(change.flowedWidth ? line.substr(0, cut) : line.substr(0, space));
      line = line.substr(cut);
    }
    physical.push_back(line);
  }
  std::string text = change.before;
  for (std::string& line : physical) {
    if (change.flowedWidth && change.stuff && !line.empty() && line.front() == ' ') line.insert(0, " ");
    text += line + change.lineEnd;
  }
  return text + change.after;
}

TextForm FormOf(const MailChange& change) {
  TextForm form;
  form.charset = change.utf8 ? TextCharset::Utf8 : TextCharset::Cp437;
  form.flowed = change.flowedWidth > 0;
  form.delSp = change.delSp;
  return form;
}

TEST(ReportRecognition, AReportFileIsReadExactlyAndNotMarked) {
  std::mt19937 random(22);
  std::vector<ApplicationRecord> records = {ApplicationRecord{}, Zark()};
  for (int i = 0; i < 500; ++i) records.push_back(RandomRecord(random));
  for (const ApplicationRecord& record : records) {
    const Recognition recognition = RecogniseReport(FormatReport(record));
    ASSERT_TRUE(recognition.record) << recognition.reason;
    EXPECT_EQ(*recognition.record, record);
    EXPECT_FALSE(recognition.recovered);
  }
  ApplicationRecord longest;
  for (int i = 0; i < testing::kAnswerCount; ++i) *testing::AnswerOf(longest, i) = AnswerText(255, 'x');
  EXPECT_LE(FormatReport(longest).size(), kMostReportBytes);
}

TEST(ReportRecognition, AFileWhoseLineEndsAToolChangedIsRecoveredAndMarked) {
  for (const char* end : {"\n", "\r"}) {
    std::string text;
    for (const std::string& line : Lines(Zark())) text += line + end;
    const Recognition recognition = RecogniseReport(text);
    ASSERT_TRUE(recognition.record) << recognition.reason;
    EXPECT_EQ(*recognition.record, Zark());
    EXPECT_TRUE(recognition.recovered);
    EXPECT_EQ(recognition.undone, "line ends");
  }
  // Enter at the Y/N question writes "...: \r\r\n", which line feeds in
  // place of CR LF make "...: \r\n": the key is gone, and so is the report.
  ApplicationRecord enter = Zark();
  enter.internetAccessKey = '\r';
  std::string text;
  for (const std::string& line : Lines(enter)) text += line + "\n";
  EXPECT_FALSE(RecogniseReport(text).record);
}

// The page's "E-mail it" text, and what mail programs do to it, where
// nothing was lost.
TEST(ReportRecognition, MailTextIsRecoveredWhereEveryChangeCanBeUndone) {
  ApplicationRecord longAnswers = Zark();
  longAnswers.reason1 = "because I have been writing intros since the first demo party I went to, and I want more";
  longAnswers.presentAffiliations = "Razor 1911 and a few others that nobody has heard of, really, not a single one";
  longAnswers.handle = "Zark ";  // an answer that ends in a space
  struct Case {
    const char* what;
    MailChange change;
    std::string undone;
  };
  MailChange amongOthers = Change("\n", true);
  amongOthers.before = "Hi, here is my application:\n";
  amongOthers.after = "\n-- \nZark\n";
  const std::vector<Case> cases = {
      {"the page's text", Change("\r\n", true), "UTF-8"},
      {"stored in a Maildir", Change("\n", true), "line ends, UTF-8"},
      {"among the mail's own lines", amongOthers, "line ends, UTF-8"},
      {"flowed", Flowed(72), "re-wrapped lines, UTF-8"},
      {"flowed, delsp=yes", Flowed(60, true), "re-wrapped lines, UTF-8"},
      {"flowed without stuffing", Flowed(66, false, false), "re-wrapped lines, UTF-8"},
      {"code page 437 text", Change("\r\n", false), ""},
  };
  for (const Case& c : cases) {
    for (const ApplicationRecord& record : {Zark(), longAnswers}) {
      const Recognition recognition = RecoverReportFromText(Changed(record, c.change), FormOf(c.change));
      ASSERT_TRUE(recognition.record) << c.what << ": " << recognition.reason;
      EXPECT_EQ(*recognition.record, record) << c.what;
      EXPECT_TRUE(recognition.recovered) << c.what;
      if (&record == &longAnswers || c.undone.find("re-wrapped") == std::string::npos) {
        EXPECT_EQ(recognition.undone, c.undone) << c.what;
      }
    }
  }
}

TEST(ReportRecognition, ChangesThatLoseSomethingAreRefusedWithTheReason) {
  ApplicationRecord spaceKey = Zark();
  spaceKey.internetAccessKey = ' ';
  ApplicationRecord extendedKey = Zark();  // all ASCII: the mail says us-ascii
  extendedKey.reason3 = "ete";
  extendedKey.internetAccessKey = 0;
  const auto text = [](const ApplicationRecord& record, const MailChange& change) { return Changed(record, change); };
  struct Case {
    const char* what;
    std::string text;
    TextForm form;
    std::string reasonHas;
  };
  const auto form = [](TextCharset charset, bool flowed = false) {
    TextForm made;
    made.charset = charset;
    made.flowed = flowed;
    return made;
  };
  ApplicationRecord longReason = Zark();
  longReason.reason1 = "because I have been writing intros since the first demo party I went to and more";
  MailChange hardWrap = Change("\r\n", true);
  hardWrap.hardWidth = 75;
  MailChange narrowWrap = Change("\r\n", true);
  narrowWrap.hardWidth = 60;
  std::string rightToLeft = text(Zark(), Change("\r\n", true));
  rightToLeft.replace(rightToLeft.find("Sweden"), 6, "Sw\xE2\x80\xAE" "eden");  // a right-to-left override
  const std::vector<Case> cases = {
      {"spaces at the ends of lines removed", text(Zark(), Trimming(Change("\n", true))), form(TextCharset::Utf8),
       "removed the spaces"},
      {"flowed and trimmed", text(Zark(), Trimming(Flowed(72))), form(TextCharset::Utf8, true), "removed the spaces"},
      {"a long line broken where its space was removed", text(longReason, hardWrap), form(TextCharset::Utf8),
       "line 14 is broken in two, and the mail program that broke it may have removed spaces"},
      {"every line broken at 60", text(Zark(), narrowWrap), form(TextCharset::Utf8), "line 2 is broken in two"},
      {"another character set", text(Zark(), Change("\r\n", false)), form(TextCharset::Other),
       "character set other than"},
      {"UTF-8 that says nothing", text(Zark(), Change("\r\n", true)), form(TextCharset::Undeclared),
       "could be UTF-8"},
      {"a space for the key in UTF-8", text(spaceKey, Change("\r\n", true)), form(TextCharset::Utf8), "Y/N key"},
      {"an extended key as a space in ASCII", text(extendedKey, Change("\r\n", true)), form(TextCharset::Ascii),
       "Y/N key"},
      {"a character code page 437 lacks", rightToLeft, form(TextCharset::Utf8), "U+202E"},
      {"cut short", text(Zark(), Change("\r\n", true)).substr(0, 300), form(TextCharset::Utf8), "cut short"},
      {"a letter of someone else", "Dear all,\r\nsee you at the party.\r\n", form(TextCharset::Utf8),
       "does not hold"},
  };
  for (const Case& c : cases) {
    const Recognition recognition = RecoverReportFromText(c.text, c.form);
    EXPECT_FALSE(recognition.record) << c.what;
    EXPECT_NE(recognition.reason.find(c.reasonHas), std::string::npos) << c.what << ": " << recognition.reason;
  }
}

// Whatever a mail program does, an answer comes back as given or not at
// all. Text carries only what the line editor can store (no line feed
// inside an answer: in text that is a line end).
TEST(ReportRecognition, NoChangeIsEverReadIntoOtherAnswers) {
  std::mt19937 random(2026);
  int recovered = 0;
  int refused = 0;
  for (int i = 0; i < 4000; ++i) {
    const ApplicationRecord record = RandomRecord(random, false);
    MailChange change = Change(std::vector<const char*>{"\r\n", "\n", "\r"}[random() % 3], random() % 2);
    if (random() % 2) change.flowedWidth = 20 + static_cast<int>(random() % 60);
    change.delSp = random() % 2;
    change.stuff = random() % 4 != 0;
    change.trim = random() % 4 == 0;
    if (!change.flowedWidth && random() % 4 == 0) change.hardWidth = 20 + static_cast<int>(random() % 60);
    if (random() % 3 == 0) change.before = "Hello,\n\n";
    if (random() % 3 == 0) change.after = "\n-- \nme\n";
    TextForm form = FormOf(change);
    if (random() % 8 == 0) form.flowed = !form.flowed;  // a mail that says the wrong thing
    if (random() % 8 == 0) form.charset = TextCharset::Undeclared;  // or nothing
    const std::string text = Changed(record, change);
    const Recognition recognition = RecoverReportFromText(text, form);
    if (recognition.record) {
      ASSERT_EQ(*recognition.record, record) << "case " << i << ": " << text;
      ++recovered;
    } else {
      ASSERT_FALSE(recognition.reason.empty());
      ++refused;
    }
  }
  EXPECT_GT(recovered, 1000);
  EXPECT_GT(refused, 100);
}

MailChange Rewrapped(rewrapping::Wrapper wrapper, std::size_t width, const char* lineEnd = "\n") {
  MailChange change = Change(lineEnd, true);
  change.rewrapper = wrapper;
  change.rewrapWidth = width;
  return change;
}

// Lines a mail program broke where nothing says so (no format=flowed):
// joined back when the breaks show it kept the spaces, else refused, each
// with what cannot be told.
TEST(ReportRecognition, LinesBrokenWithoutFlowedAreJoinedBackOnlyWhereOneWayReads) {
  using rewrapping::Wrapper;
  ApplicationRecord longAnswers = Zark();
  longAnswers.reason1 =
      "because I have been writing intros since the first demo party I went to, and I want more of it";
  longAnswers.presentAffiliations =
      "Razor 1911 and some others that nobody here has heard of, not a single one of them";
  // broken by textwrap at 76 with a run of spaces that did not fit
  ApplicationRecord spaceAhead = longAnswers;
  spaceAhead.presentAffiliations = "Razor 1911 and a few others that nobody has ever heard of, not one of them, really";
  // both broken lines 71 long, as DelSp would cut them at 72
  ApplicationRecord sameWidth = longAnswers;
  sameWidth.presentAffiliations = "Razor 1911 and a few others that nobody has heard of, really, not a single one";
  ApplicationRecord doubleSpace = Zark();  // fold breaks it between the two spaces
  doubleSpace.reason1 = std::string(20, 'a') + " " + std::string(25, 'b') + " " + std::string(21, 'c') + "  and so on";
  std::string fromLine = Changed(longAnswers, Change("\n", true));
  fromLine.replace(fromLine.find(" I went"), 1, "\n>From ");
  // textwrap keeps the space that ends a full line before a longer word,
  // and removes the one after a full line elsewhere
  ApplicationRecord longWord = Zark();
  longWord.reason1 = std::string(68, 'x') + " " + std::string(80, 'y') + " and so on";
  longWord.presentAffiliations = std::string(50, 'p') + " and a few others";
  ApplicationRecord oneLong = Zark();
  oneLong.presentAffiliations = longAnswers.presentAffiliations;
  std::string byHand = Changed(oneLong, Change("\n", true));
  std::string spaceMoved = byHand;
  byHand.replace(byHand.find(" and some"), 1, " \n");
  spaceMoved.replace(spaceMoved.find(" and some"), 1, "\n ");
  std::string oneLeftWhole = Changed(longAnswers, Rewrapped(Wrapper::Folding, 72));
  oneLeftWhole.replace(oneLeftWhole.find("went \nto,"), 10, "went to,");
  std::string manyWays = Changed(Zark(), Change("\n", true));
  std::string brackets;
  for (int i = 0; i < 40; ++i) brackets += " [ a ]\n";
  manyWays.insert(manyWays.find(" [ fun ]"), brackets);
  struct Case {
    const char* what;
    std::string text;
    std::string outcome;  // what was undone when read, else what the reason says
  };
  const std::vector<Case> cases = {
      {"fold -s at 72: the space kept at the end of the line", Changed(longAnswers, Rewrapped(Wrapper::Folding, 72)),
       "line ends, re-wrapped lines, UTF-8"},
      {"textwrap keeping its spaces at 76", Changed(spaceAhead, Rewrapped(Wrapper::KeepingChunks, 76, "\r\n")),
       "re-wrapped lines, UTF-8"},
      {"textwrap as it comes: the spaces removed", Changed(longAnswers, Rewrapped(Wrapper::RemovingChunks, 72)),
       "line 9 is broken in two, and the mail program that broke it may have removed spaces"},
      {"broken between two spaces", Changed(doubleSpace, Rewrapped(Wrapper::Folding, 72)),
       "line 14 is broken in two between spaces"},
      {"DelSp's added spaces without its header", Changed(longAnswers, Rewrapped(Wrapper::Marking, 72)),
       "line 9 is broken in two, and joined back it reads as more than one report"},
      {"every line broken where DelSp would cut it", Changed(sameWidth, Rewrapped(Wrapper::Folding, 72)),
       "line 9 is broken in two, and joined back it reads as more than one report"},
      {"broken at 90 characters", Changed(longAnswers, Rewrapped(Wrapper::Folding, 90)),
       "line 9 goes on in the next line, but not where a mail program re-wrapping the text at one width breaks"},
      {"textwrap as it comes, a full line's last space kept before a longer word",
       Changed(longWord, Rewrapped(Wrapper::RemovingChunks, 72)), "line 9 is broken in two, and the mail program"},
      {"a short line broken by hand before a short word", byHand,
       "line 9 goes on in the next line, but not where a mail program"},
      {"a space moved to the next line by hand, though it fitted", spaceMoved,
       "line 9 goes on in the next line, but not where a mail program"},
      {"a line longer than the width left whole", oneLeftWhole,
       "line 9 goes on in the next line, but not where a mail program"},
      {"a continuation that a mailbox may have written", fromLine, "line 14 goes on in a line that a mailbox"},
      {"lines that join in too many ways", manyWays, "its lines can be joined back into a report in more ways"},
  };
  for (const Case& c : cases) {
    TextForm form;
    form.charset = TextCharset::Utf8;
    const Recognition recognition = RecoverReportFromText(c.text, form);
    if (recognition.record) {
      EXPECT_EQ(*recognition.record, &c == &cases[1] ? spaceAhead : longAnswers) << c.what;  // only these two read
      EXPECT_EQ(recognition.undone, c.outcome) << c.what;
    } else {
      EXPECT_NE(recognition.reason.find(c.outcome), std::string::npos) << c.what << ": " << recognition.reason;
    }
  }
}

// Answers of words, as people type them: single and double spaces,
// hyphens, now and then a word longer than a line, spaces at the end.
AnswerText RandomWords(std::mt19937& random) {
  static const std::vector<std::string> kBetween = {" ", " ", " ", " ", " ", "  ", "-", ", ", " ]", ": "};
  const std::size_t length = random() % 4 == 0 ? random() % 40 : 40 + random() % 87;
  AnswerText answer;
  while (answer.size() < length) {
    const std::size_t word = random() % 15 == 0 ? 30 + random() % 60 : 1 + random() % 10;
    for (std::size_t i = 0; i < word; ++i) answer.push_back(static_cast<char>(33 + random() % 223));
    answer += kBetween[random() % kBetween.size()];
  }
  answer.resize(length);
  return answer;
}

// Whatever re-wraps the text, at whatever width, in characters or in
// bytes: the answers come back as typed or not at all.
TEST(ReportRecognition, NoReWrappingIsEverReadIntoOtherAnswers) {
  using rewrapping::Wrapper;
  std::mt19937 random(7278);
  std::map<int, int> broken;     // by wrapper: texts with a line broken
  std::map<int, int> recovered;  // and of them, read back
  for (int i = 0; i < 3000; ++i) {
    const auto wrapper = static_cast<Wrapper>(random() % 4);
    ApplicationRecord record = RandomRecord(random, false);
    if (random() % 4) {
      for (int answer = 0; answer < testing::kAnswerCount; ++answer) {
        *testing::AnswerOf(record, answer) = RandomWords(random);
      }
      record.internetAccessKey = "yYnN"[random() % 4];
    }
    // The spaces that end a line where textwrap breaks it go without a
    // trace (the README says so): no text can show them.
    for (int answer = 0; answer < testing::kAnswerCount && wrapper == Wrapper::RemovingChunks; ++answer) {
      AnswerText& text = *testing::AnswerOf(record, answer);
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    MailChange change = Rewrapped(wrapper, random() % 2 ? 60 + random() % 21 : 20 + random() % 81,
                                  std::vector<const char*>{"\r\n", "\n", "\r"}[random() % 3]);
    change.utf8 = random() % 4 != 0;
    change.rewrapBytes = random() % 4 == 0;
    if (random() % 3 == 0) change.before = "Hello,\n\n";
    if (random() % 3 == 0) change.after = "\n-- \nme\n";
    TextForm form = FormOf(change);
    if (random() % 8 == 0) {  // a mail that says it is flowed, as the breaks would be
      form.flowed = true;
      form.delSp = wrapper == Wrapper::Marking;
    }
    const std::string text = Changed(record, change);
    const Recognition recognition = RecoverReportFromText(text, form);
    if (recognition.record) {
      ASSERT_EQ(*recognition.record, record) << "case " << i << ":\n" << text;
    } else {
      ASSERT_FALSE(recognition.reason.empty()) << "case " << i;
    }
    MailChange unwrapped = change;
    unwrapped.rewrapper.reset();
    if (text != Changed(record, unwrapped) && !form.flowed) {
      ++broken[static_cast<int>(wrapper)];
      if (recognition.record) ++recovered[static_cast<int>(wrapper)];
    }
  }
  // What kept its spaces is read back, often.
  for (const Wrapper wrapper : {Wrapper::Folding, Wrapper::KeepingChunks}) {
    EXPECT_GT(recovered[static_cast<int>(wrapper)] * 5, broken[static_cast<int>(wrapper)]) << static_cast<int>(wrapper);
  }
  EXPECT_EQ(recovered[static_cast<int>(Wrapper::RemovingChunks)], 0);
}

TEST(ReportRecognition, OtherFilesAreForeignAndDamagedReportsSaySo) {
  const std::string good = FormatReport(Zark());
  const Recognition picture = RecogniseReport(std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_FALSE(picture.record);
  EXPECT_FALSE(picture.damaged);
  const Recognition large = RecogniseReport(std::string(kMostReportBytes + 1, 'x'));
  EXPECT_NE(large.reason.find("more than any report"), std::string::npos);
  const Recognition cut = RecogniseReport(good.substr(0, good.size() / 2));
  EXPECT_FALSE(cut.record);
  EXPECT_TRUE(cut.damaged);
  EXPECT_NE(cut.reason.find("line "), std::string::npos);
  std::string changed = good;
  changed.replace(changed.find(" sex   "), 7, " gender");
  const Recognition label = RecogniseReport(changed);
  EXPECT_TRUE(label.damaged);
  EXPECT_EQ(label.reason.substr(0, 7), "line 8:");
}

}  // namespace
}  // namespace tyx::inbox
