// The inbox's screens as pure functions: this state draws these cells, this
// key turns this state into that one and asks the book for this.
#include "inbox/inbox_screen.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "inbox/inbox_keys.h"
#include "inbox/inbox_program.h"
#include "machine/console.h"
#include "machine/pc_keys.h"
#include "tests/inbox/fixtures.h"

namespace tyx::inbox {
namespace {

using namespace fixtures;

// Reads one row back as the bytes its cells hold, without trailing blanks, so an expected row can
// be written without padding to the full width. Characters beyond ASCII stay single code page
// bytes, which is why the expectations hold escapes such as \xfa and not UTF-8.
std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < screen.Columns(); ++column) text.push_back(static_cast<char>(screen.At(column, row).ch));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Sets what the tests vary and leaves ownVote and recovered at their defaults; Three() sets those
// by hand where a mark has to show. The other answers come from the fixtures' Applicant, so a row
// differs only by what is passed in.
ApplicationSummary Summary(std::int64_t id, const std::string& handle, UnixSeconds received,
                           ApplicationStatus status = ApplicationStatus::New, int yes = 0, int no = 0) {
  ApplicationSummary summary;
  summary.id = id;
  summary.received = received;
  summary.status = status;
  summary.record = Applicant(handle);
  summary.yes = yes;
  summary.no = no;
  return summary;
}

constexpr UnixSeconds kDay = 86400;
// It is a whole number of days, 19675 * 86400, so adding kDay once or twice gives midnight of
// 2023-11-15 and 2023-11-16, and adding 60 shows as 00:01.
constexpr UnixSeconds kNov14 = 1'699'920'000;  // 2023-11-14 00:00 UTC

// The state most tests start from. The vector runs oldest first while the list shows newest first,
// so the two orders are opposite: applications[0] is Zark, but Zark is the last row shown. Zark's
// 3 yes votes reach the accepting threshold of 3, so there is a proposal; Hexfern has no votes,
// and Moonvale is already declined.
InboxState Three() {
  std::vector<ApplicationSummary> applications = {
      Summary(1, "Zark", kNov14, ApplicationStatus::Voting, 3, 1), Summary(2, "Hexfern", kNov14 + kDay),
      Summary(3, "Moonvale", kNov14 + 2 * kDay, ApplicationStatus::Declined, 0, 3)};
  // The three lines below give each application one thing to tell it by: the Y mark, the recovered
  // mark \xf7, and an age other than the 17 of the others.
  applications[0].ownVote = true;
  applications[1].recovered = true;
  applications[2].record.age = "25";
  return StartState("hexfern", Thresholds{3, 3}, applications);
}

// The cast to an unsigned byte keeps a char above 0x7f from turning negative on its way into the
// key.
KeyPress Key(char c) { return KeyPress::Plain(static_cast<std::uint8_t>(c)); }
KeyPress Scan(const char* name) { return KeyPress::Extended(PcScanCode(name)); }

// Rows 0 and 1 are the title and the column heads, so the applications start at row 2, and row 24,
// the last of the 25, holds the key help.
TEST(InboxScreen, TheListShowsEachApplicationNewestFirstWithMarksAndProposals) {
  TextScreen screen;
  screen.Reset(25, 7);
  DrawInbox(Three(), screen);
  // The expected text is 38 characters long; the cut leaves out the gap before the member's name,
  // which is checked by its own column, 72.
  EXPECT_EQ(RowText(screen, 0).substr(0, 38), " TyX inbox \xfa 3 of 3 applications \xfa all");
  EXPECT_EQ(RowText(screen, 0).substr(72), "hexfern");
  EXPECT_EQ(RowText(screen, 1),
            "    received\x19  handle         abbr  country    age  applying    status   votes");
  EXPECT_EQ(RowText(screen, 2),
            "    2023-11-16 Moonvale       Mo    Sweden     25   coding      declined 0/3");
  EXPECT_EQ(RowText(screen, 3),
            "  \xf7 2023-11-15 Hexfern        He    Sweden     17   coding      new      0/0");
  // Zark's status is Voting, yet the column says accept? because the votes now propose a decision.
  // The leading Y is the member's own vote.
  EXPECT_EQ(RowText(screen, 4),
            " Y  2023-11-14 Zark           Za    Sweden     17   coding      accept?  3/1");
  EXPECT_EQ(screen.At(0, 2).attribute, kSelectedColour);  // the newest is selected
  EXPECT_EQ(screen.At(1, 4).attribute, kMarkColour);
  // The status column starts at 64, so column 66 lies inside accept?. Likewise the handle starts
  // at 15, and column 16 on row 3 is the second letter of Hexfern.
  EXPECT_EQ(screen.At(66, 4).attribute, kProposalColour);
  EXPECT_EQ(screen.At(16, 3).attribute, kAnswerColour);
  EXPECT_EQ(screen.cursorRow, 2);
  // Only the presence of the help text is checked, so other keys can be added to that row without
  // touching this test.
  EXPECT_NE(RowText(screen, 24).find("Y/N vote"), std::string::npos);
}

// The screen is checked for the title and the report at its top. What follows the report is
// checked on the whole document instead, since a screen of 25 rows cannot hold it all.
TEST(InboxScreen, TheDetailIsTheReportInTheProgramsColoursWithWhatTheInboxKnows) {
  InboxState state = Three();
  ApplicationDetail detail;
  detail.summary = state.applications[0];
  detail.sources = {{"zip", "/srv/zk-app.zip", "entry ZK/APPLY.NFO", false, "", kNov14, {{"ZK/intro.exe", 4096}}}};
  detail.votes = {{"hexfern", true, kNov14 + 60}};
  // The note carries a right-to-left override (U+202E) and an escape sequence to see what reaches
  // the cells. The literal is split after \xae because the c of code is a hex digit and would be
  // read as part of the escape.
  detail.notes = {{"moonvale", "Good \xe2\x80\xae" "code, \x1b[31mred", kNov14 + 120}};
  detail.changes = {{"collector", "collected", "", "new", kNov14}};
  state.view = InboxView::Detail;
  // The selection counts rows as shown, newest first, so 2 is Zark, although the detail above was
  // taken from applications[0].
  state.selected = 2;  // Zark
  state.detail = detail;
  TextScreen screen;
  screen.Reset(25, 7);
  DrawInbox(state, screen);
  EXPECT_EQ(RowText(screen, 0).substr(0, 67),
            " #1  Zark \xfa voting \xfa 3 yes 1 no \xfa you: yes \xfa proposed: accepted (C)");
  EXPECT_EQ(RowText(screen, 2), "   okay, check if this dude is acceptable or not, he wants to know =)");
  EXPECT_EQ(RowText(screen, 4), " handle             : Zark");
  EXPECT_EQ(screen.At(1, 4).attribute, kLabelColour);
  // The label and its colon end at column 20 and a blank follows, so column 22 is the Z of Zark
  // and has to carry the answer's colour, not the label's.
  EXPECT_EQ(screen.At(22, 4).attribute, kAnswerColour);
  EXPECT_EQ(RowText(screen, 16), " [ \x82t\x82 ]");  // été, as the code page's own bytes
  const std::vector<CellRow> document = DetailDocument(detail, state.thresholds);
  std::vector<std::string> rest;
  // The first 22 rows belong to the report. From here on nothing is trimmed, unlike in RowText, so
  // a stray trailing blank in the document fails the comparison.
  for (std::size_t i = 22; i < document.size(); ++i) {
    std::string text;
    for (const TextCell& cell : document[i]) text.push_back(static_cast<char>(cell.ch));
    rest.push_back(text);
  }
  // The override has no byte in the code page and becomes a single ?, while the escape byte stays
  // as a cell of its own. The change's empty from value is written as -, and the times are the 60
  // and 120 seconds added above.
  EXPECT_EQ(rest, (std::vector<std::string>{
                      "", "Sources", "  zip     /srv/zk-app.zip: entry ZK/APPLY.NFO", "           2023-11-14 00:00",
                      "           also ZK/intro.exe  4096 bytes", "",
                      "Votes (3 yes propose accepting, 3 no declining)", "  hexfern         yes  2023-11-14 00:01", "",
                      "Notes", "  2023-11-14 00:02  moonvale: Good ?code, \x1b[31mred", "", "History",
                      "  2023-11-14 00:00  collector       collected - \x1a new"}));
}

// A key as in a table: the state before, the key, what it asks for and
// what the state is after.
TEST(InboxKeys, EachKeyChangesTheStateOrAsksTheBook) {
  using Kind = InboxRequest::Kind;
  struct Case {
    const char* what;
    // May be empty, which means the state of Three() is used as it is.
    std::function<void(InboxState&)> before;
    KeyPress key;
    Kind request;
    // Sees the state and the request together, since a key may change one, the other or both.
    std::function<bool(const InboxState&, const InboxRequest&)> after;
  };
  // For rows where the kind of request is all there is to check.
  const auto same = [](const InboxState&, const InboxRequest&) { return true; };
  // Without a before, a row starts with Moonvale, id 3, selected at position 0. That is why Enter
  // asks for id 3 and Down in the detail asks for id 2, the next older one. C needs position 2,
  // Zark, the only application whose votes propose something.
  const std::vector<Case> cases = {
      {"Down moves the selection", {}, Scan("Down"), Kind::None,
       [](const InboxState& s, const InboxRequest&) { return s.selected == 1; }},
      {"Enter opens the selected one", {}, Key('\r'), Kind::Open,
       [](const InboxState& s, const InboxRequest& r) { return s.view == InboxView::Detail && r.id == 3; }},
      {"Down in the detail opens the next one", [](InboxState& s) { s.view = InboxView::Detail; }, Scan("Down"),
       Kind::Open, [](const InboxState& s, const InboxRequest& r) { return r.id == 2 && s.view == InboxView::Detail; }},
      {"Y votes yes", {}, Key('Y'), Kind::Vote, [](const InboxState&, const InboxRequest& r) { return r.yes && r.id == 3; }},
      {"n votes no in the detail too", [](InboxState& s) { s.view = InboxView::Detail; }, Key('n'), Kind::Vote,
       [](const InboxState&, const InboxRequest& r) { return !r.yes; }},
      {"E starts a note", {}, Key('e'), Kind::None,
       [](const InboxState& s, const InboxRequest&) { return s.mode == InboxMode::Note; }},
      {"Enter ends the note", [](InboxState& s) { s.mode = InboxMode::Note; s.typed = "ok \x82"; }, Key('\r'),
       Kind::Note, [](const InboxState& s, const InboxRequest& r) {
         // The line is typed in code page bytes but handed to the book as UTF-8: 0x82 becomes the
         // two bytes c3 a9.
         return r.note == "ok \xc3\xa9" && s.mode == InboxMode::Browse;
       }},
      {"Esc drops the note", [](InboxState& s) { s.mode = InboxMode::Note; s.typed = "x"; }, Key('\x1b'), Kind::None,
       [](const InboxState& s, const InboxRequest&) { return s.mode == InboxMode::Browse && s.typed.empty(); }},
      {"D then A decides accepted", [](InboxState& s) { s.mode = InboxMode::Decide; }, Key('a'), Kind::Decide,
       [](const InboxState&, const InboxRequest& r) { return r.status == ApplicationStatus::Accepted; }},
      {"C confirms what the votes propose", [](InboxState& s) { s.selected = 2; }, Key('c'), Kind::Decide,
       [](const InboxState&, const InboxRequest& r) { return r.id == 1 && r.status == ApplicationStatus::Accepted; }},
      {"C without a proposal says so", {}, Key('c'), Kind::None,
       [](const InboxState& s, const InboxRequest&) { return s.message.find("propose nothing") != std::string::npos; }},
      {"F shows the new ones only", {}, Key('f'), Kind::None,
       [](const InboxState& s, const InboxRequest&) { return s.shown.size() == 1 && s.filter == ApplicationStatus::New; }},
      {"/ finds in every answer", [](InboxState& s) { s.mode = InboxMode::Search; s.typed = "MOON"; }, Key('\r'),
       Kind::None, [](const InboxState& s, const InboxRequest&) { return s.shown.size() == 1 && s.search == "MOON"; }},
      {"O sorts by handle, keeping the selection", {}, Key('o'), Kind::None,
       [](const InboxState& s, const InboxRequest&) {
         // By handle the order is Hexfern, Moonvale, Zark, so Moonvale moves from position 0 to 1.
         // The selection has to follow the application, id 3, and not stay on the position. The
         // entries of shown are indexes into applications, which keeps its own order.
         return s.sort == SortKey::Handle && s.applications[s.shown[0]].record.handle == "Hexfern" &&
                Selected(s)->id == 3;
       }},
      {"Q quits the list", {}, Key('q'), Kind::Quit, same},
      {"Ctrl-L reads the inbox again", {}, Key('\x0c'), Kind::Reload, same},
      {"F5 too, in the detail", [](InboxState& s) { s.view = InboxView::Detail; }, Scan("F5"), Kind::Reload, same},
      {"Q in the detail goes back to the list", [](InboxState& s) { s.view = InboxView::Detail; }, Key('Q'),
       Kind::None, [](const InboxState& s, const InboxRequest&) { return s.view == InboxView::List; }},
  };
  // A fresh state for each row keeps the rows independent, so they can be added, removed or
  // reordered freely.
  for (const Case& c : cases) {
    InboxState state = Three();
    // Calling an empty std::function would throw, hence the test.
    if (c.before) c.before(state);
    const InboxRequest request = HandleKey(state, c.key);
    EXPECT_EQ(request.kind, c.request) << c.what;
    EXPECT_TRUE(c.after(state, request)) << c.what;
  }
}

}  // namespace
}  // namespace tyx::inbox

namespace tyx::inbox {
namespace {

// A book in memory that refuses every change, as a read-only inbox does.
class RefusingBook : public InboxBook {
 public:
  std::vector<ApplicationSummary> Applications(const std::string&) override { return Three().applications; }
  ApplicationDetail Application(std::int64_t id, const std::string&) override {
    ApplicationDetail detail;
    // The range is a member of a temporary state; binding to it keeps the whole temporary alive
    // until the loop ends. An id that matches nothing returns a default detail.
    for (const ApplicationSummary& summary : Three().applications) {
      if (summary.id == id) detail.summary = summary;
    }
    return detail;
  }
  void Vote(std::int64_t, const std::string&, bool) override { Refuse(); }
  void AddNote(std::int64_t, const std::string&, const std::string&) override { Refuse(); }
  void Decide(std::int64_t, const std::string&, ApplicationStatus) override { Refuse(); }
  Thresholds CurrentThresholds() override { return {}; }

 private:
  // The one way out for all three changes. The program has to show this text unaltered, as the
  // test below compares the whole row.
  [[noreturn]] static void Refuse() {
    throw InboxError(InboxError::Kind::ReadOnly, "the inbox \"x\" cannot be written here; nothing was changed");
  }
};

// The program on a machine and console of its own, typed at by the
// headless host: a refused change is said on the message row and the
// program goes on; Q ends it with 0, a Ctrl-Break with 255.
TEST(InboxProgram, ARefusedChangeIsSaidAndTheInboxGoesOn) {
  for (const auto& [script, code] : {std::pair<std::string, int>{"y{Snap:x}q", 0}, {"{Down}{Break}", 255}}) {
    HeadlessOptions options;
    options.script = ParseKeyScript(script);
    HeadlessHost host(std::move(options));
    Machine machine;
    Console console(machine, host);
    RefusingBook book;
    // Neither of the expected codes, so a run that never sets it cannot pass.
    int exit = -1;
    // The program may end by returning its code or by throwing ProgramExit from deeper down; both
    // ways end in the same variable.
    try {
      exit = RunInbox(console, book, "hexfern");
    } catch (const ProgramExit& end) {
      exit = end.code;
    }
    EXPECT_EQ(exit, code) << script;
    // Only the first script tries a vote, so only there is a refusal to be read. The screen is
    // looked at after the program has ended, so the message must still be standing on row 23.
    if (code == 0) {
      EXPECT_EQ(RowText(machine.text, 23), " the inbox \"x\" cannot be written here; nothing was changed");
    }
  }
}

}  // namespace
}  // namespace tyx::inbox
