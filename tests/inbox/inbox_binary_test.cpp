// tyx-inbox from outside, with applications the real applicant program
// made: collected from a folder, a ZIP and a Maildir (one attached, one the
// page's mail text), exported as they were typed, a second collect adding
// nothing, no source changed by any command; the screen run headless with
// key scripts and snapshots; hostile answers never reaching a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <regex>

#include "hosts/web/page_file_system.h"
#include "machine/cp437.h"
#include "tests/inbox/fixtures.h"
#include "tests/support/binary_support.h"

namespace tyx::inbox {
namespace {

using namespace fixtures;
using tyx::testing::RunCommand;
using tyx::testing::RunResult;
using tyx::testing::ShellQuote;

// Runs the program inside `work` with its data folder there too, so a test never touches the inbox
// of whoever runs it. Votes and notes are made as the member hexfern. Arguments are shell-quoted
// one by one, so spaces and control bytes reach the program unchanged.
RunResult Inbox(const fs::path& work, const std::vector<std::string>& arguments) {
  std::string command = "cd " + ShellQuote(work.string()) + " && XDG_DATA_HOME=" + ShellQuote((work / "data").string()) +
                        " " + ShellQuote(TYX_INBOX_BINARY) + " --member=hexfern";
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  return RunCommand(command);
}

// A key script that types `bytes` as the applicant would.
std::string Typed(std::string_view bytes) {
  std::string keys;
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    // An opening brace starts a named key in a script, so a literal one is doubled.
    if (c == '{') {
      keys += "{{";
    } else if (code >= 32 && code < 127) {
      keys += c;
    } else {
      // Bytes outside printable ASCII go by number: "\x82t\x82" becomes "{Code:130}t{Code:130}".
      keys += "{Code:" + std::to_string(code) + "}";
    }
  }
  return keys;
}

// The whole questionnaire with these answers, its closing key and Quit.
std::string Questionnaire(const ApplicationRecord& r) {
  // The answers have to follow the order in which the program asks for them. An empty one, such as
  // most second reasons, is just Enter.
  std::string keys = "a";
  for (const AnswerText* answer : {&r.handle, &r.handleAbbreviation, &r.country, &r.age, &r.sex,
                                   &r.presentAffiliations, &r.pastAffiliations, &r.applyingFor,
                                   &r.experienceDuration, &r.reason1, &r.reason2, &r.reason3}) {
    keys += Typed(*answer) + "{Enter}";
  }
  // This question takes a single key, so no Enter follows; an extra one would land in the contact.
  keys += Typed(std::string(1, static_cast<char>(r.internetAccessKey)));
  return keys + Typed(r.contact) + "{Enter}xq";
}

// Makes apply.nfo in `folder` with the real program; its bytes.
std::string Apply(const fs::path& folder, const ApplicationRecord& record) {
  fs::create_directories(folder);
  // The program writes apply.nfo into the folder it is run in. A failed run is reported with its
  // output, and the test goes on with whatever the file holds.
  const RunResult run = tyx::testing::RunBinary({"--display=headless", "--keys=" + Questionnaire(record)}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return ReadFile(folder / "apply.nfo");
}

// Called once to make the sources and again to check the export, so it has to return the same
// records each time. Each applicant brings something that an export could spoil: a comma with
// quotes, a leading formula character, or characters outside ASCII.
std::vector<ApplicationRecord> Applicants() {
  ApplicationRecord zark = Applicant("Zark");
  zark.pastAffiliations = "Fairlight, \"Razor\"";
  zark.reason1 = "=1+1 is two";  // a formula, to a spreadsheet
  ApplicationRecord hexfern = Applicant("Hexfern");
  hexfern.internetAccessKey = 'n';
  hexfern.contact = "#tyx on IRC";
  ApplicationRecord moonvale = Applicant("Moonvale");
  // "@" here and "-" in the age also begin a formula in a spreadsheet, as "=" does in Zark's
  // reason.
  moonvale.country = "@home";
  moonvale.age = "-5";
  moonvale.reason2 = "Z\xffK";  // a no-break space
  ApplicationRecord night = Applicant("Nightfall");
  night.reason1 = "\xc9\xcd\xbb box drawing";
  return {zark, hexfern, moonvale, night};
}

// RFC 4180: rows of cells.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Starts with one empty row, so there is always a row to add cells to.
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one and a comma is plain text: "Fairlight,
      // ""Razor""" in quotes reads back as Fairlight, "Razor".
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(cell);
      cell.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // A line end closes the last cell as well as the row; no comma follows that cell.
      rows.back().push_back(cell);
      cell.clear();
      rows.emplace_back();
      ++i;
    } else {
      cell += c;
    }
  }
  // The final CR LF has opened one more row, which is empty. The text therefore has to end with a
  // line end, or its last row would be lost here.
  rows.pop_back();
  return rows;
}

// Every file's bytes and modification time under a folder.
std::map<std::string, std::pair<std::string, std::int64_t>> Sources(const fs::path& root) {
  std::map<std::string, std::pair<std::string, std::int64_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    // Links are not followed and are left out, so the map holds regular files alone.
    if (lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      files[entry.path().string()] = {ReadFile(entry.path()),
                                      status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
    }
  }
  return files;
}

// The snapshot's rows, in UTF-8 as the JSON holds them.
std::vector<std::string> SnapshotLines(const fs::path& json) {
  // Reads just the "lines" array and depends on the snapshot's exact layout. Without that array
  // the result is empty.
  const std::string text = ReadFile(json);
  std::vector<std::string> lines;
  std::size_t at = text.find("\"lines\": [");
  if (at == std::string::npos) return lines;
  // Ten is the length of the text just searched for, so the scan starts behind the bracket.
  at += 10;
  // A row cannot contain this end mark, because quotes and line breaks inside a JSON string are
  // escaped.
  const std::size_t end = text.find("],\n\"attributes\"", at);
  while (at < end) {
    at = text.find('"', at);
    if (at >= end) break;
    std::string line;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
      if (text[at] == '\\') {
        const char escaped = text[++at];
        if (escaped == 'u') {
          AppendUtf8(line, static_cast<char32_t>(std::stoul(text.substr(at + 1, 4), nullptr, 16)));
          at += 4;
        } else {
          line += escaped;
        }
      } else {
        line += text[at];
      }
    }
    // Steps past the closing quote, which the next search would otherwise take for the start of a
    // row.
    ++at;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Trailing spaces are gone by now, so tests can compare a whole row without padding it to the
    // screen's width.
    lines.push_back(line);
  }
  return lines;
}

// Gives each test a folder named after it, which holds the sources, the scratch files and the
// inbox's own data side by side.
class InboxBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override { work_ = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override { fs::remove_all(work_); }

  // The sources of the end-to-end cases: a door's folders, a ZIP, a Maildir.
  std::vector<std::string> MakeSources() {
    // The index decides the route: Zark lies in a folder, Hexfern in a ZIP, Moonvale is attached
    // to a mail and Nightfall is a mail's text. The loose files are made under "scratch", outside
    // what is collected, so no application turns up twice.
    const std::vector<ApplicationRecord> applicants = Applicants();
    Apply(work_ / "sources" / "bbs" / "applications" / "Zark", applicants[0]);
    const std::string hexfern = Apply(work_ / "scratch" / "hx", applicants[1]);
    fs::create_directories(work_ / "scratch" / "hx-app");
    WriteFile(work_ / "scratch" / "hx-app" / "APPLY.NFO", hexfern);
    WriteFile(work_ / "scratch" / "hx-app" / "intro.exe", std::string(10000, 'I'));
    fs::create_directories(work_ / "sources" / "zips");
    // Packed from inside "scratch", so the entry names begin with "hx-app/", which the export test
    // looks for later.
    const RunResult zip = RunCommand("cd " + ShellQuote((work_ / "scratch").string()) + " && zip -qr " +
                                     ShellQuote((work_ / "sources" / "zips" / "hx-app.zip").string()) + " hx-app");
    EXPECT_EQ(zip.exitCode, 0) << zip.output;
    const RunResult listing = RunCommand("unzip -l " + ShellQuote((work_ / "sources" / "zips" / "hx-app.zip").string()));
    EXPECT_NE(listing.output.find("hx-app/APPLY.NFO"), std::string::npos) << listing.output;
    const std::string moonvale = Apply(work_ / "scratch" / "mv", applicants[2]);
    const std::string night = Apply(work_ / "scratch" / "nf", applicants[3]);
    const fs::path maildir = work_ / "sources" / "Maildir";
    fs::create_directories(maildir / "tmp");
    WriteFile(maildir / "new" / "1700000000.M1P1.tyx",
              Unix(Message("mv@example.org", "Here it is.\r\n", {{"apply.nfo", "application/octet-stream", moonvale}})));
    // The page's "E-mail it" link: the report as the message's text.
    WriteFile(maildir / "cur" / "1700000100.M2P2.tyx:2,S",
              Unix(Message("nf@example.org", web::MailText(night), {})));
    // The order matters: Zark's folder is collected first, and the screen test relies on him being
    // number 1.
    return {(work_ / "sources" / "bbs").string(), (work_ / "sources" / "zips" / "hx-app.zip").string(),
            maildir.string()};
  }

  fs::path work_;
};

TEST_F(InboxBinaryTest, ApplicationsTheProgramMadeAreCollectedOnceAndExportedAsTyped) {
  const std::vector<std::string> paths = MakeSources();
  const auto sources = Sources(work_ / "sources");
  // Compares against the state before the first collect, not the previous step, and names the
  // command after which a difference showed.
  const auto unchanged = [&](const char* after) { EXPECT_EQ(Sources(work_ / "sources"), sources) << after; };

  std::vector<std::string> collect = {"collect"};
  collect.insert(collect.end(), paths.begin(), paths.end());
  RunResult run = Inbox(work_, collect);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("4 new, 0 already known, 0 not applications"), std::string::npos) << run.output;
  unchanged("the first collect");
  // The very same command again: the four reports have to be recognised as known and not stored a
  // second time.
  run = Inbox(work_, collect);
  EXPECT_NE(run.output.find("0 new, 4 already known, 0 not applications"), std::string::npos) << run.output;
  unchanged("the second collect");

  run = Inbox(work_, {"export", "--format=csv"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::vector<std::string>> rows = ParseCsv(run.output);
  // A heading and four applications.
  ASSERT_EQ(rows.size(), 5u) << run.output;
  EXPECT_EQ(rows[0][0], "id");
  EXPECT_EQ(rows[0][5], "handle");
  std::map<std::string, std::vector<std::string>> byHandle;
  // Rows are looked up by handle, so the test does not depend on the order of the export.
  for (std::size_t i = 1; i < rows.size(); ++i) byHandle[rows[i][5]] = rows[i];
  for (const ApplicationRecord& r : Applicants()) {
    ASSERT_TRUE(byHandle.count(r.handle)) << r.handle;
    const std::vector<std::string>& row = byHandle[r.handle];
    ASSERT_EQ(row.size(), 19u);
    // What the export should hold for an answer: its UTF-8 text, with an apostrophe in front when
    // it begins with =, +, - or @ so that a spreadsheet takes it as text. The age "-5" becomes
    // "'-5", while "#tyx on IRC" stays as it is.
    const auto cell = [](const std::string& answer) {
      const std::string text = Cp437ToUtf8(answer);
      return !text.empty() && std::string("=+-@").find(text[0]) != std::string::npos ? "'" + text : text;
    };
    const std::vector<std::string> typed = {
        cell(r.handle), cell(r.handleAbbreviation), cell(r.country), cell(r.age), cell(r.sex),
        cell(r.presentAffiliations), cell(r.pastAffiliations), cell(r.applyingFor), cell(r.experienceDuration),
        cell(r.reason1), cell(r.reason2), cell(r.reason3), cell(std::string(1, static_cast<char>(r.internetAccessKey))),
        cell(r.contact)};
    // Five columns come before the answers, and 5 + 14 answers make the 19 cells checked above.
    EXPECT_EQ(std::vector<std::string>(row.begin() + 5, row.end()), typed) << r.handle;
    EXPECT_EQ(row[2], "new");
  }
  // Column 14 is the first reason: 5 columns before the answers and 9 answers before it. Written
  // out here so that the apostrophe is also checked without the helper.
  EXPECT_EQ(byHandle["Zark"][14], "'=1+1 is two");
  unchanged("the export");

  run = Inbox(work_, {"export", "--format=jsonl"});
  // One line for each application and no heading, unlike the CSV.
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 4);
  EXPECT_NE(run.output.find("\"recovered\":true"), std::string::npos);  // the page's mail text
  EXPECT_NE(run.output.find("\"inside\":\"entry hx-app/APPLY.NFO\""), std::string::npos) << run.output;

  const std::string zark = byHandle["Zark"][0];
  // The order counts: the vote and the note have to come before the decision, because an
  // application that has been decided takes no more votes, as the end of this test shows.
  for (const std::vector<std::string>& change :
       {std::vector<std::string>{"vote", zark, "yes"}, {"note", zark, "Good intro"}, {"decide", zark, "accepted"},
        {"show", zark}, {"list"}, {"list", "--others"}, {"thresholds", "2", "2"}}) {
    run = Inbox(work_, change);
    EXPECT_EQ(run.exitCode, 0) << change[0] << ": " << run.output;
    unchanged(change[0].c_str());
  }
  run = Inbox(work_, {"show", zark});
  EXPECT_NE(run.output.find("accepted  1 yes, 0 no (yours: yes)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" past affils        : Fairlight, \"Razor\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("hexfern: Good intro"), std::string::npos) << run.output;
  // The decision above has closed the voting, so even a member changing an earlier vote is
  // refused.
  run = Inbox(work_, {"vote", zark, "no"});
  EXPECT_EQ(run.exitCode, 65) << run.output;
  EXPECT_NE(run.output.find("is accepted: it takes no more votes"), std::string::npos) << run.output;
}

// On a terminal a collect shows how far it is, then clears the line.
TEST_F(InboxBinaryTest, ACollectOnATerminalShowsItsProgress) {
  WriteFile(work_ / "sources" / "a" / "apply.nfo", FormatReport(Applicant("Zark")));
  // The `script` tool runs the command on a pseudo-terminal and, with -e, passes its exit code on.
  // The program's path is quoted twice because two shells read it: the outer one and the one that
  // `script` starts.
  const RunResult run = RunCommand("cd " + ShellQuote(work_.string()) + " && script -qec " +
                                   ShellQuote(ShellQuote(TYX_INBOX_BINARY) + " --db=inbox.sqlite collect sources") +
                                   " /dev/null");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The carriage return goes back to the start of the line, so each progress text overwrites the
  // one before.
  EXPECT_NE(run.output.find("\rcollecting: 1 files, 1 new"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 new, 0 already known"), std::string::npos) << run.output;
  // The output is captured here without a terminal. This run uses the data folder, not the
  // inbox.sqlite written above.
  EXPECT_EQ(Inbox(work_, {"collect", "sources"}).output.find("collecting:"), std::string::npos)
      << "no progress where the output is no terminal";
}

TEST_F(InboxBinaryTest, WrongWordsExit64NamingThemAndHelpAndVersionSayWhatItIs) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    // A piece of the output that has to appear; the rest may change without failing the case.
    std::string says;
  };
  // The cases share one folder and run in order. None before "list" collects anything, so there is
  // no inbox yet when it asks for one. The escape byte in the vote's number has to come back
  // spelled out as the four characters \x1b, not as the byte.
  const std::vector<Case> cases = {
      {{"--help"}, 0, "tyx-inbox [--db=PATH] [--member=NAME] collect PATH..."},
      {{"--version"}, 0, "tyx-inbox 1."},
      {{"frobnicate"}, 64, "there is no command \"frobnicate\""},
      {{"vote", "1"}, 64, "vote takes: vote ID yes|no"},
      {{"vote", "x\x1b[2J", "yes"}, 64, "\"x\\x1b[2J\" is not an application's number"},
      {{"export"}, 64, "export needs --format=csv or --format=jsonl"},
      {{"export", "--format=xml"}, 64, "--format=xml is no export format"},
      {{"list", "--display=headless"}, 64, "is for the full-screen inbox, not list"},
      {{"--fullscreen", "list"}, 64, "\"--fullscreen\" is for the full-screen inbox, not list"},
      {{"--display=door"}, 64, "needs the board's drop file"},
      {{"--display=door", "--dropfile=d", "--reports=r"}, 64, "--reports is for the applicant's program"},
      {{"--display=nowhere"}, 64, "tyx-inbox: --display=nowhere is not a display"},
      {{"list"}, 66, "there is no inbox"},
      {{"collect", "gone"}, 66, "cannot collect \"gone\": No such file or directory"},
  };
  for (const Case& c : cases) {
    const RunResult run = Inbox(work_, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments[0] << ": " << run.output;
  }
}

// The screen as the program runs it: headless key scripts with snapshots of
// the list, the detail, a vote, a note and a decision.
TEST_F(InboxBinaryTest, TheScreenRunsHeadlessThroughListDetailVoteNoteAndDecision) {
  const std::vector<std::string> paths = MakeSources();
  std::vector<std::string> collect = {"collect"};
  collect.insert(collect.end(), paths.begin(), paths.end());
  ASSERT_EQ(Inbox(work_, collect).exitCode, 0);
  // In the script below "o" changes the sort and three Downs from the first row reach Zark, the
  // fourth. There "y" votes, "e" starts a note that Enter stores, "d" and "a" accept, Esc returns
  // to the list and "q" quits. Each {Snap:name} saves the screen of that moment under its name, so
  // the snapshots show the steps in order.
  const auto sources = Sources(work_ / "sources");
  // Sorted by handle: Hexfern, Moonvale, Nightfall, Zark.
  const RunResult run = Inbox(
      work_, {"--display=headless", "--snapshots=snaps",
              "--keys={Snap:list}o{Snap:sorted}{Down}{Down}{Down}{Enter}{Snap:detail}y{Snap:voted}"
              "eGood intro{Snap:typing}{Enter}{Snap:noted}{PgDn}{Snap:scrolled}da{Snap:decided}{Esc}{Snap:back}q"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Sources(work_ / "sources"), sources);
  const auto lines = [&](const char* name) { return SnapshotLines(work_ / "snaps" / (std::string(name) + ".json")); };
  const auto has = [](const std::vector<std::string>& rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; });
  };

  std::vector<std::string> list = lines("list");
  ASSERT_EQ(list.size(), 25u);
  // Searching backwards from position 0 can match only at the start, so this checks how the row
  // begins and leaves its end open.
  EXPECT_EQ(list[0].rfind(" TyX inbox \u00b7 4 of 4 applications \u00b7 all", 0), 0u) << list[0];
  EXPECT_EQ(list[1], "    received\u2193  handle         abbr  country    age  applying    status   votes");
  EXPECT_TRUE(has(list, "  \u2248 ")) << "the page's mail text is marked as recovered";
  std::vector<std::string> sorted = lines("sorted");
  // Rows 0 and 1 are the title and the headings, so the four applications stand in rows 2 to 5.
  EXPECT_NE(sorted[2].find("Hexfern"), std::string::npos);
  EXPECT_NE(sorted[5].find("Zark"), std::string::npos);
  std::vector<std::string> detail = lines("detail");
  EXPECT_EQ(detail[0].rfind(" #1  Zark \u00b7 new \u00b7 0 yes 0 no", 0), 0u) << detail[0];
  EXPECT_EQ(detail[4], " handle             : Zark");
  EXPECT_EQ(detail[10], " past affils        : Fairlight, \"Razor\"");
  // The third reason was typed as codes 130, 't', 130, so this row shows that accents survive
  // typing, the report, the collect and the screen.
  EXPECT_EQ(detail[16], " [ \u00e9t\u00e9 ]");
  std::vector<std::string> voted = lines("voted");
  // The first vote also moves the status from new to voting; the history checked further down
  // records that step.
  EXPECT_NE(voted[0].find("voting \u00b7 1 yes 0 no \u00b7 you: yes"), std::string::npos) << voted[0];
  // Row 23 is where the screen answers an action, and the note and the decision are checked there
  // as well.
  EXPECT_EQ(voted[23], " You voted yes on #1.");
  EXPECT_EQ(lines("typing")[23], " Note: Good intro");
  EXPECT_EQ(lines("noted")[23], " Your note is on #1.");
  std::vector<std::string> scrolled = lines("scrolled");
  EXPECT_TRUE(has(scrolled, "  hexfern         yes  ")) << "the vote in the detail";
  EXPECT_TRUE(has(scrolled, "hexfern: Good intro"));
  EXPECT_TRUE(has(scrolled, "hexfern         status new \u2192 voting"));
  std::vector<std::string> decided = lines("decided");
  EXPECT_NE(decided[0].find("accepted"), std::string::npos);
  EXPECT_EQ(decided[23], " #1 is accepted now.");
  std::vector<std::string> back = lines("back");
  // Back in the list Zark is still in row 5, so the sort has been kept. The row now carries the
  // member's own vote and the count, one yes to no noes.
  EXPECT_NE(back[5].find(" Y  "), std::string::npos) << back[5];
  EXPECT_NE(back[5].find("accepted 1/0"), std::string::npos) << back[5];

  // A separate run after the screen has quit, which shows that the vote and the decision were
  // stored and not just displayed.
  const RunResult shown = Inbox(work_, {"show", "1"});
  EXPECT_NE(shown.output.find("accepted  1 yes, 0 no"), std::string::npos) << shown.output;
}

// Answers no applicant can type but a hand-made file can hold: escape
// sequences, C1 codes, the bell, a carriage return. They reach the screen,
// the command line and the exports as the code page's pictures, never as
// the bytes themselves.
TEST_F(InboxBinaryTest, HostileAnswersAreShownAsGlyphsAndNeverReachATerminalRaw) {
  ApplicationRecord hostile = Applicant("Evil\x1b[2J\x1b]0;pwned\x07");
  // The literals are split because a hex escape takes in every hex digit that follows: without the
  // gap the '3' would become part of the first code.
  hostile.country = "\x9b" "31m\x9d" "8;;x\x9c";
  hostile.reason1 = "\r\x08\x08\x08hidden";
  // Written straight from the record, because these bytes could not come from the questionnaire.
  WriteFile(work_ / "sources" / "x" / "apply.nfo", FormatReport(hostile));
  RunResult run = Inbox(work_, {"collect", (work_ / "sources").string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const std::vector<std::string>& command : {std::vector<std::string>{"list"}, {"show", "1"},
                                                  {"export", "--format=csv"}, {"export", "--format=jsonl"}}) {
    run = Inbox(work_, command);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Line feed and carriage return are not in this list, since the output's own line ends need
    // them.
    for (const char control : {'\x1b', '\x07', '\x08'}) {
      EXPECT_EQ(run.output.find(control), std::string::npos) << command[0] << " wrote a control byte";
    }
    std::size_t at = 0;
    char32_t cp = 0;
    // C1 codes have to be looked for as decoded characters. Bytes from 0x80 to 0x9F are also
    // ordinary parts of UTF-8: the arrow U+2190 is E2 86 90. The decoder moves `at` forward, and
    // the assertion ends the loop at the first malformed byte.
    while (at < run.output.size()) {
      ASSERT_TRUE(DecodeUtf8(run.output, at, cp)) << command[0] << " wrote bytes that are not UTF-8";
      EXPECT_FALSE(cp >= 0x80 && cp < 0xa0) << command[0] << " wrote a C1 control";
    }
  }
  EXPECT_NE(Inbox(work_, {"show", "1"}).output.find("Evil\u2190[2J\u2190]0;pwned\u2022"), std::string::npos);
  run = Inbox(work_, {"--display=headless", "--snapshots=snaps", "--keys={Enter}{Snap:detail}qq"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> detail = SnapshotLines(work_ / "snaps" / "detail.json");
  EXPECT_EQ(detail[4], " handle             : Evil\u2190[2J\u2190]0;pwned\u2022");
  // Code page 437 has a cent sign at 9B, a yen sign at 9D and a pound sign at 9C, so the three C1
  // bytes show up as these and the text between them stays.
  EXPECT_EQ(detail[6], " country            : \u00a231m\u00a58;;x\u00a3");
}

TEST_F(InboxBinaryTest, AReadOnlyInboxAndAFullDiskGiveClearErrorsAndLeaveItAsItWas) {
  WriteFile(work_ / "sources" / "a" / "apply.nfo", FormatReport(Applicant("Zark")));
  ASSERT_EQ(Inbox(work_, {"collect", (work_ / "sources").string()}).exitCode, 0);
  const fs::path database = work_ / "data" / "tyx-inbox" / "inbox.sqlite";
  ASSERT_TRUE(fs::exists(database));
  // The listing both failures are measured against: the inbox has to read the same after each of
  // them.
  const std::string listed = Inbox(work_, {"list"}).output;

  fs::permissions(database, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string bytes = ReadFile(database);
  RunResult run = Inbox(work_, {"vote", "1", "yes"});
  EXPECT_EQ(run.exitCode, 77) << run.output;
  EXPECT_NE(run.output.find("cannot be written here"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("nothing was changed"), std::string::npos) << run.output;
  // The refused vote must leave the database identical to the byte, and reading it has to keep
  // working without write permission.
  EXPECT_EQ(ReadFile(database), bytes);
  EXPECT_EQ(Inbox(work_, {"list"}).output, listed);
  // Write permission comes back first, so that the next failure comes from the size limit and not
  // from the file's mode.
  fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write);

  // A file-size limit as a full disk: a collect of many reports fails whole.
  for (int i = 0; i < 300; ++i) {
    ApplicationRecord r = Applicant("A" + std::to_string(i));
    r.reason1 = std::string(120, 'x');
    WriteFile(work_ / "many" / std::to_string(i) / "apply.nfo", FormatReport(r));
  }
  // Going over the limit normally kills a process with SIGXFSZ. The trap makes the shell ignore
  // that signal and the program inherits this, so the write fails with an error that the program
  // can report. The command is spelled out because the limit has to be set in the same shell.
  run = RunCommand("cd " + ShellQuote(work_.string()) + " && trap '' XFSZ && ulimit -f 200 && XDG_DATA_HOME=" +
                   ShellQuote((work_ / "data").string()) + " " + ShellQuote(TYX_INBOX_BINARY) + " collect many");
  EXPECT_EQ(run.exitCode, 74) << run.output;
  EXPECT_NE(run.output.find("the disk is full or takes no more"), std::string::npos) << run.output;
  // None of the 300 reports may be left behind, not even those handled before the limit was
  // reached.
  EXPECT_EQ(Inbox(work_, {"list"}).output, listed);
  // Asks SQLite itself whether the file is still well formed after the broken-off write.
  const RunResult check = RunCommand("sqlite3 " + ShellQuote(database.string()) + " 'PRAGMA integrity_check'");
  EXPECT_EQ(check.output, "ok\n");
}

}  // namespace
}  // namespace tyx::inbox
