// Reports in mails that real mail programs and tools here made of them
// (tests/inbox/mail_clients.py): re-wrapped by Python's textwrap, fold -s,
// Vim, fmt and format=flowed senders, or sent in another character set,
// pasted and attached. Each comes back as it was typed, or is refused with
// the reason: never as other answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "inbox/collect/mail_reader.h"
#include "tests/inbox/fixtures.h"

namespace tyx::inbox {
namespace {

using namespace fixtures;

// Runs sample reports through an outside script that turns them into mails, and checks what the
// mail reader makes of them. Texts() builds the samples, the test writes each one as NAME.txt and
// NAME.nfo, and MailsMade() runs the script on that folder and returns a name, a way and a file
// for each mail. The name leads back to the sample, the way to its entry in Expectations(). So the
// files must be written before the script runs, and the ways in the table must be those the script
// prints.
struct Sent {
  std::string name;
  std::optional<ApplicationRecord> record;  // none: a text no program could have written
  std::string text;                         // as pasted, in UTF-8
};

// Skips the CR of a CR LF and lets the next turn copy the LF, so "a\r\nb" becomes "a\nb". A CR
// without an LF after it is kept.
std::string PastedText(const std::string& utf8Report) {
  std::string text;
  for (std::size_t at = 0; at < utf8Report.size(); ++at) {
    if (utf8Report.compare(at, 2, "\r\n") == 0) continue;
    text += utf8Report[at];
  }
  return text;
}

std::vector<Sent> Texts() {
  ApplicationRecord zark = Applicant("Zark");
  zark.reason1 = "because I have been writing intros since the first demo party I went to, and I want more of it";
  zark.presentAffiliations = "Razor 1911 and a few others that nobody has heard of, really, not a single one";
  zark.contact = "zark@example.org, or on the board: ask for Zark in the coders' corner, evenings only";

  // Hard cases for re-wrapping: an answer that ends in a space, runs of two and three spaces,
  // hyphens, and an address of 82 characters with no space to break at, longer than the widest
  // width used here, 78.
  ApplicationRecord spaces = Applicant("Zark ");
  spaces.reason1 = "I code.  I draw.  I make music with trackers, and I have done so for years and years now";
  spaces.reason2 = "demo-scene, intro-making, size-coding and the like: all of it is what I do on week-ends";
  spaces.reason3 = "see http://example.org/zark/productions/2023/the-very-long-name-of-my-latest-intro.zip";
  spaces.pastAffiliations = "Fairlight   (three spaces before this), and then some more words to make it long";

  ApplicationRecord accents = Applicant("M\x81ller");  // Müller
  // The literal is split because a hex escape takes in every hex digit that follows: "\xa4a" would
  // be one escape, not the byte 0xA4 and the letter a. The splits before "digo" and "claro!" are
  // there for the same reason.
  accents.country = "Espa\xa4" "a";                     // España
  accents.reason1 = "\xa8por qu\x82? porque me gusta el c\xa2" "digo, la m\xa3sica y el arte, \xaeya lo sabes\xaf, "
                    "desde hace a\xa4os";
  accents.reason2 = "\x9c 5 or \x9d 100 or \xab of my time: I would give all of it to the group, gladly, \xad" "claro!";
  accents.contact = "m\x81ller@example.org \xf8 \xf1 \xe6 \xe1 \xfa \xfd and a few more words to make it long";

  // Box drawing, blocks and the pictures of control codes: none of them is in the three Latin
  // sets, so this text has no form there.
  ApplicationRecord boxes = Applicant("Zark");
  boxes.reason1 = "\xda\xc4\xc4\xbf \xb3 I draw ANSI art \xb3 \xc0\xc4\xc4\xd9 with blocks \xdb\xdb\xb2\xb1\xb0 and "
                  "lines \xcd\xcd\xcd, since the nineties";
  boxes.reason2 = "\x01 \x02 \x03 \x04 \x05 \x06 card suits and faces, arrows \x18\x19\x1a\x1b and the house \x7f, "
                  "all of them";

  const ApplicationRecord shortAnswers = Applicant("Zark");

  std::vector<Sent> texts;
  // "zark" has to stay first: the euro text below is made from texts[0].
  for (const auto& [name, record] : std::vector<std::pair<std::string, ApplicationRecord>>{
           {"zark", zark}, {"spaces", spaces}, {"accents", accents}, {"boxes", boxes}, {"short", shortAnswers}}) {
    texts.push_back({name, record, PastedText(PageMailText(record))});
  }
  std::string euro = texts[0].text;
  // The five bytes of "été" become the six of "€uro". Code page 437 has no euro sign, so no record
  // can go with this text. If the sample lost its "été", find() would give npos and replace()
  // would throw.
  euro.replace(euro.find("\xC3\xA9t\xC3\xA9"), 5, "\xE2\x82\xAC" "uro");  // "été" made "€uro"
  texts.push_back({"euro", std::nullopt, euro});
  return texts;
}

// What each way may give: the record as typed, a refusal whose reason says
// this, or either.
struct Expected {
  // Either still forbids wrong answers: the test compares any record it gets with the one sent
  // before it looks at the kind.
  enum Kind { Typed, Refused, Either } kind = Either;
  std::string reasonHas;
};

// Built once, at the first call. The test checks the keys both ways: a way missing here stops it,
// and one the script no longer makes shows in the count at the end.
const std::map<std::string, Expected>& Expectations() {
  static const std::map<std::string, Expected> expected = [] {
    std::map<std::string, Expected> made;
    const Expected removed{Expected::Refused, "may have removed spaces"};
    for (const char* how : {"textwrap-72", "textwrap-78", "vim-72"}) made[how] = removed;
    for (const char* how : {"textwrap-72-every-line", "fold-72-trimmed", "flowed-72-trimmed"}) {
      made[how] = {Expected::Refused, "removed the spaces at the ends of its lines"};
    }
    for (const char* how : {"flowed-72", "flowed-66", "flowed-78-delsp"}) made[how] = {Expected::Typed, ""};
    for (const char* how : {"fmt-72", "flowed-72-unlabelled", "flowed-72-delsp-unlabelled-unstuffed"}) {
      // An empty text is found in every string, so these must be refused but may give any reason.
      made[how] = {Expected::Refused, ""};
    }
    for (const char* how : {"textwrap-72-keeping", "textwrap-78-keeping", "fold-72", "fold-78",
                            "flowed-72-unlabelled-unstuffed"}) {
      made[how] = {Expected::Either, ""};
    }
    for (const std::string charset : {"iso-8859-1", "iso-8859-15", "windows-1252"}) {
      made["pasted-" + charset] = {Expected::Typed, ""};
      made["attached-" + charset] = {Expected::Refused, "cannot be told which"};
      made["attached-unconverted-" + charset] = {Expected::Typed, ""};
    }
    return made;
  }();
  return expected;
}

// Lines "NAME<TAB>HOW<TAB>FILE" from the script.
std::vector<std::vector<std::string>> MailsMade(const fs::path& folder) {
  const std::string command = std::string(TYX_PYTHON) + " " + TYX_MAIL_CLIENTS + " " + folder.string();
  FILE* pipe = popen(command.c_str(), "r");
  // No mails at all still fails the test, since the number of ways seen is then 0.
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::vector<std::vector<std::string>> made;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    // Other lines are dropped, among them one with an empty last field: "a\tb\t" splits into two.
    if (fields.size() == 3) made.push_back(fields);
  }
  return made;
}

TEST(MailClients, EachReportComesBackAsTypedOrIsRefusedWithItsReason) {
  const fs::path folder = FreshFolder("mail-clients");
  const std::vector<Sent> texts = Texts();
  // The pointers stay good because texts is const and outlives the map.
  std::map<std::string, const Sent*> byName;
  for (const Sent& sent : texts) {
    WriteFile(folder / (sent.name + ".txt"), sent.text);
    WriteFile(folder / (sent.name + ".nfo"), sent.record ? FormatReport(*sent.record) : "");
    byName[sent.name] = &sent;
  }
  const auto made = MailsMade(folder);
  std::map<std::string, int> recovered;
  std::set<std::string> hows;
  for (const std::vector<std::string>& mail : made) {
    const std::string& name = mail[0];
    const std::string& how = mail[1];
    const std::string what = name + " " + how;
    hows.insert(how);
    ASSERT_TRUE(Expectations().count(how)) << how;
    if (mail[2] == "-") continue;  // the character set has not the text's characters
    const Sent& sent = *byName.at(name);
    const MailReading reading = ReadMailFile(mail[2]);
    ASSERT_TRUE(reading.problem.empty()) << what << ": " << reading.problem;
    ASSERT_LE(reading.findings.size(), 1u) << what;
    // Stands in where nothing was found. Being a named object of the same type, it lets the
    // reference below bind without a copy.
    const Recognition none;
    const Recognition& found = reading.findings.empty() ? none : reading.findings[0].recognition;
    // Must come before the check for a record, which would stop the test if these bytes happened
    // to read as one.
    if (!sent.record && how.rfind("attached", 0) == 0) continue;
    if (found.record) {
      // never other answers
      ASSERT_TRUE(sent.record) << what << " read a text no program writes";
      EXPECT_EQ(*found.record, *sent.record) << what;
      if (name != "short") ++recovered[how];
    } else {
      EXPECT_TRUE(reading.findings.empty() || !found.reason.empty()) << what;
    }
    Expected expected = Expectations().at(how);
    // Where char is signed, the bytes of UTF-8 from 0x80 up are negative, so a single accented
    // letter makes this false.
    const bool ascii = std::all_of(sent.text.begin(), sent.text.end(), [](char c) { return c > 0; });
    // ASCII bytes mean the same in all three sets and in code page 437, so there is nothing to
    // tell apart and no ground to refuse.
    if (ascii && how.rfind("attached", 0) == 0) expected = {Expected::Typed, ""};
    if (!sent.record) {
      // Text no program writes, attached: its bytes are read as the report's
      // own, since read in its set they are none.
      if (how.rfind("attached", 0) == 0) continue;
      expected = {Expected::Refused, how.rfind("pasted", 0) == 0 ? "U+20AC (\"\xE2\x82\xAC\")" : ""};
    }
    if (expected.kind == Expected::Typed) {
      EXPECT_TRUE(found.record) << what << ": " << found.reason;
      if (how.rfind("pasted", 0) == 0 && !ascii) {
        EXPECT_NE(found.undone.find("character set"), std::string::npos) << what << ": " << found.undone;
      }
    } else if (expected.kind == Expected::Refused && name != "short") {
      EXPECT_FALSE(found.record) << what;
      EXPECT_NE(found.reason.find(expected.reasonHas), std::string::npos) << what << ": " << found.reason;
    }
  }
  // Ways are noted before the "-" lines are skipped, so one that could not carry some text still
  // counts.
  EXPECT_EQ(hows.size(), Expectations().size());
  // What keeps its spaces is undone, at least where the breaks tell how.
  for (const char* how : {"textwrap-72-keeping", "textwrap-78-keeping", "fold-72", "fold-78"}) {
    // Four samples can count here, since "short" and "euro" never do: at least three of them must
    // be read.
    EXPECT_GE(recovered[how], 3) << how;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tyx::inbox
