/*
 * Runs the questionnaire from scripted keys and compares screen cells, colours, cursor, simulated
 * time, the filled record and the saved report with what is expected. Answers turns a set of
 * replies into key script, Rig supplies the console, graphics and in-memory files, and ExitOf
 * reports how the run ended, with the screen left as it stood when the script ran out. Tests that
 * call RunQuestionnaire directly prepare the screen with AtTheMenu; those that go through
 * RunProgram put an "a" before the script to choose it from the menu.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "questionnaire/report_writer.h"
#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

constexpr std::uint8_t kPrompt = 0x09, kEcho = 0x03;

const std::string kIntro = "    So.. You want to join TyX? Okay just answer the following questions.";
const std::string kTellUs = "Tell us: Why you wanna join and why we should let you in";
const std::string kInterNet = "Have you got access to InterNet [Y/N] ? ";
const std::string kNoThen = "No? then how can we get in touch with you ?  ";
const std::string kClosing = "    Okay that's it now read the \"application info\" [B] in the menu.";
// The order matters: prompt q is matched with Answers::simple[q] and expected in row 7 + q.
const std::vector<std::string> kSimplePrompts = {
    "Handle ?  ", "Handle abbreviation ?  ", "Country ?  ",  "Age ?  ",
    "Sex ?  ",    "Present affils ?  ",      "Past affils ?  ", "What are you applying for ?  "};

struct Answers {
  // The literal is split because b is a hex digit and would otherwise become part of the \x81
  // escape.
  std::vector<std::string> simple = {"Dr\x81" "b", "DRB", "Sweden", "19", "male", "TyX", "none", "coding"};
  std::string duration = "5 years";
  std::vector<std::string> reasons = {"r one", "r two", "r three"};
  std::string key = "y";  // a key script token
  std::string contact = "z4rk@tyx.example";

  // Everything up to the key for the closing line.
  std::string Script() const {
    std::string script;
    for (const std::string& answer : simple) script += Typed(answer);
    script += Typed(duration);
    for (const std::string& reason : reasons) script += Typed(reason);
    // The key goes in raw, without {Enter}, because the question takes a single keystroke; an
    // added Enter would end the contact line empty.
    return script + key + Typed(contact);
  }

  // An answer as key script: bytes above 127 by their codes.
  static std::string Typed(const std::string& answer) {
    std::string script;
    for (const char ch : answer) {
      // Going through std::uint8_t keeps bytes above 127 positive where char is signed, so \x81
      // becomes {Code:129}.
      const auto code = static_cast<std::uint8_t>(ch);
      script += code < 128 ? std::string(1, ch) : "{Code:" + std::to_string(code) + "}";
    }
    return script + "{Enter}";
  }
};

// Fills a row to its 80 cells. The text must be no longer than 80, since the unsigned subtraction
// would wrap.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// A rig with the graphics screen open and the menu drawn, as the menu
// leaves it for the questionnaire.
void AtTheMenu(Rig& rig) {
  rig.console.StartConsole();
  rig.graphics.Initialise();
  rig.graphics.RegisterLinkedDriver(kVgaDriverImage);
  OpenGraphicsScreen(rig.program);
  DrawMenuScreen(rig.graphics);
}

// Columns are counted from 1 and both ends are included; with last below first nothing is checked.
void ExpectAttributes(const Rig& rig, int row, int first, int last, std::uint8_t attribute) {
  for (int c = first; c <= last; ++c) EXPECT_EQ(rig.Attribute(c, row), attribute) << "row " << row << " col " << c;
}

TEST(Questionnaire, AsksEverythingOnTheTextScreenInItsRowsColoursAndTime) {
  const Answers answers;
  Rig rig(answers.Script());  // stops at the closing line's key
  AtTheMenu(rig);
  EXPECT_EQ(ExitOf([&] { RunQuestionnaire(rig.console, rig.graphics, rig.files, rig.output, rig.program.record); }).code, kExitScriptEnded);

  EXPECT_FALSE(rig.graphics.IsOpen());
  EXPECT_EQ(rig.machine.mode, VideoMode::Text80x50);
  EXPECT_EQ(rig.Row(1), Padded(kIntro));
  ExpectAttributes(rig, 1, 1, 72, kPrompt);
  for (int row = 2; row <= 6; ++row) EXPECT_EQ(rig.Row(row), Padded("")) << row;
  for (std::size_t q = 0; q < kSimplePrompts.size(); ++q) {
    const int row = 7 + static_cast<int>(q);
    const int promptEnd = static_cast<int>(kSimplePrompts[q].size());
    EXPECT_EQ(rig.Row(row), Padded(kSimplePrompts[q] + answers.simple[q])) << row;
    ExpectAttributes(rig, row, 1, promptEnd, kPrompt);
    // The echo starts right after the prompt: "Handle ?  " fills columns 1 to 10, and the
    // four-character handle columns 11 to 14.
    ExpectAttributes(rig, row, promptEnd + 1, promptEnd + static_cast<int>(answers.simple[q].size()), kEcho);
  }
  EXPECT_EQ(rig.Row(15), Padded("For how long have you been doing coding ?  5 years"));
  EXPECT_EQ(rig.Row(16), Padded(kTellUs));
  for (int i = 0; i < 3; ++i) {
    const int row = 17 + i;
    std::string expected = Padded("   [" + answers.reasons[i]);
    // Index 45 is column 46. The opening bracket sits in column 4, so 41 cells lie between the
    // brackets.
    expected[45] = ']';
    EXPECT_EQ(rig.Row(row), expected) << row;
    EXPECT_EQ(rig.Attribute(4, row), kPrompt);
    EXPECT_EQ(rig.Attribute(46, row), kPrompt);
    ExpectAttributes(rig, row, 5, 4 + static_cast<int>(answers.reasons[i].size()), kEcho);
  }
  EXPECT_EQ(rig.Row(20), Padded(kInterNet + "y"));
  // The question is 40 characters long, so the key lands in column 41.
  EXPECT_EQ(rig.Attribute(41, 20), kEcho);
  EXPECT_EQ(rig.Row(21), Padded("e-mail address ?  z4rk@tyx.example"));
  EXPECT_EQ(rig.Row(22), Padded(""));
  EXPECT_EQ(rig.Row(33), Padded(kClosing));
  ExpectAttributes(rig, 33, 1, 67, kPrompt);
  EXPECT_EQ(rig.console.CursorColumn(), 68);
  EXPECT_EQ(rig.console.CursorRow(), 33);
  EXPECT_TRUE(rig.files.entries.empty()) << "no report before the closing key";

  // The pauses and every prompt's type-out, (n + 3) x 160 ms; the typist
  // takes no time.
  std::vector<std::string> prompts = kSimplePrompts;
  prompts.insert(prompts.end(), {kIntro, "For how long have you been doing coding ?  ", kTellUs, kInterNet,
                                 "e-mail address ?  ", kClosing});
  // The three numbers are the fixed pauses, 3740 ms together. The 14 prompts hold 416 characters,
  // so typing adds (416 + 14 x 3) x 160 = 73280 ms and the clock must read 77020.
  std::uint64_t expected = 2600 + 990 + 150;
  for (const std::string& prompt : prompts) expected += (prompt.size() + 3) * 160;
  EXPECT_EQ(rig.machine.clockMs, expected);
}

TEST(Questionnaire, WritesTheReportAndReturnsToAClearedGraphicsScreen) {
  Answers answers;
  answers.key = "Y";
  Rig rig("a" + answers.Script() + "x");  // then the menu waits
  rig.files.entries["apply.nfo"] = {"older report"};
  EXPECT_EQ(ExitOf([&] { RunProgram(rig.program); }).code, kExitScriptEnded);

  const ApplicationRecord& r = rig.program.record;
  EXPECT_EQ(r.handle, "Dr\x81" "b");
  EXPECT_EQ(r.applyingFor, "coding");
  EXPECT_EQ(r.experienceDuration, "5 years");
  EXPECT_EQ(r.reason3, "r three");
  EXPECT_EQ(r.internetAccessKey, 'Y');
  EXPECT_EQ(r.contact, "z4rk@tyx.example");
  const std::vector<std::string> lines = ReportLines(r);
  EXPECT_EQ(rig.files.entries["apply.nfo"].bytes, std::accumulate(lines.begin(), lines.end(), std::string()));
  EXPECT_EQ(rig.files.entries.size(), 1u);
  // The menu is drawn again on a cleared screen: only its 16 runs.
  EXPECT_TRUE(rig.graphics.IsOpen());
  EXPECT_EQ(rig.machine.mode, VideoMode::Graphics);
  EXPECT_EQ(rig.machine.pixels.runs.size(), 16u);
}

// y and Y lead to the e-mail question in row 21; the other keys tried, an extended one included,
// lead to a different prompt there and a bracketed field in row 22. The stored byte keeps the case
// as typed.
TEST(Questionnaire, TheInterNetKeyChoosesTheContactQuestion) {
  struct Case {
    std::string token;
    std::uint8_t stored;
    bool email;
  };
  const Case cases[] = {{"y", 'y', true},  {"Y", 'Y', true},  {"n", 'n', false},   {"N", 'N', false},
                        {"x", 'x', false}, {"{F1}", 0, false}, {"{Enter}", 13, false}};
  for (const Case& c : cases) {
    Answers answers;
    answers.key = c.token;
    answers.contact = "by mail";
    Rig rig(answers.Script());
    AtTheMenu(rig);
    EXPECT_EQ(ExitOf([&] { RunQuestionnaire(rig.console, rig.graphics, rig.files, rig.output, rig.program.record); }).code, kExitScriptEnded) << c.token;
    EXPECT_EQ(rig.program.record.internetAccessKey, c.stored) << c.token;
    EXPECT_EQ(rig.program.record.contact, "by mail") << c.token;  // F1's 59 is dropped by the line read
    // The key is echoed in Cyan as the console treats it: Enter only moves the cursor.
    EXPECT_EQ(rig.Row(20, 41, 41), c.stored == 13 ? " " : std::string(1, static_cast<char>(c.stored))) << c.token;
    EXPECT_EQ(rig.Attribute(41, 20), c.stored == 13 ? kNormalAttribute : kEcho) << c.token;
    if (c.email) {
      EXPECT_EQ(rig.Row(21), Padded("e-mail address ?  by mail")) << c.token;
      EXPECT_EQ(rig.Row(22), Padded("")) << c.token;
    } else {
      EXPECT_EQ(rig.Row(21), Padded(kNoThen)) << c.token;
      std::string bracketLine = Padded("   [by mail");
      // This field is wider than the one for the reasons: index 65 is column 66, against column 46
      // there.
      bracketLine[65] = ']';
      EXPECT_EQ(rig.Row(22), bracketLine) << c.token;
      EXPECT_EQ(rig.Attribute(4, 22), kPrompt);
      EXPECT_EQ(rig.Attribute(66, 22), kPrompt);
      ExpectAttributes(rig, 22, 5, 11, kEcho);
    }
  }
}

TEST(Questionnaire, LongAnswersWrapAndOverwriteWhatTheFixedRowsHold) {
  Answers answers;
  answers.simple[7] = std::string(50, 'p');   // the composed prompt becomes 87 characters
  answers.reasons[0] = std::string(45, 'r');  // past the "]" in column 46
  Rig rig(answers.Script());
  AtTheMenu(rig);
  EXPECT_EQ(ExitOf([&] { RunQuestionnaire(rig.console, rig.graphics, rig.files, rig.output, rig.program.record); }).code, kExitScriptEnded);

  // 33 characters before the answer, 50 of it and 4 after give the 87.
  const std::string composed = "For how long have you been doing " + answers.simple[7] + " ?  ";
  // The composed prompt reaches column 80: the last three cells of row 15
  // keep the fade colours and appear again at the start of row 16.
  EXPECT_EQ(rig.Row(15), composed.substr(0, 80));
  EXPECT_EQ(rig.Attribute(78, 15), 0x03);
  EXPECT_EQ(rig.Attribute(79, 15), 0x0B);
  EXPECT_EQ(rig.Attribute(80, 15), 0x0F);
  // substr(77) holds ten characters: the three repeated from row 15 and the seven that did not
  // fit.
  EXPECT_EQ(rig.Row(16), Padded(composed.substr(77) + answers.duration));
  // "Tell us" was pushed onto row 17, where the first bracket line overwrites it.
  std::string row17 = Padded(kTellUs);
  // The bracket and 45 letters cover columns 4 to 49, the place of the "]" included, so "Tel"
  // stays in front and " you in" behind.
  row17.replace(3, 1 + 45, "[" + answers.reasons[0]);
  EXPECT_EQ(rig.Row(17), row17);
  EXPECT_EQ(rig.Attribute(46, 17), kEcho);
  // The overlap is on the screen alone; the record holds the answer whole.
  EXPECT_EQ(rig.program.record.reason1, answers.reasons[0]);
}

// An extended key arrives as two codes, 0 and then a second one. The closing line takes the 0, and
// the menu reads the second as a letter: PgDn gives 81, which is Q, F7 gives 65, A, and F8 gives
// 66, B.
TEST(Questionnaire, AnExtendedClosingKeyLeavesItsSecondCodeForTheMenu) {
  const Answers answers;
  {  // PgDn: Q, the program ends as soon as the menu is back.
    Rig rig("a" + answers.Script() + "{PgDn}");
    EXPECT_EQ(RunProgram(rig.program), 0);
    EXPECT_EQ(rig.machine.mode, VideoMode::Text80x25);
    EXPECT_EQ(rig.files.entries.count("apply.nfo"), 1u);
  }
  {  // F7: A, the questionnaire again, which waits for a handle.
    Rig rig("a" + answers.Script() + "{F7}");
    EXPECT_EQ(ExitOf([&] { RunProgram(rig.program); }).code, kExitScriptEnded);
    EXPECT_EQ(rig.machine.mode, VideoMode::Text80x50);
    EXPECT_EQ(rig.Row(7), Padded("Handle ?  "));
    EXPECT_EQ(rig.files.entries.count("apply.nfo"), 1u);
  }
  {  // F8: B, the instructions page, which waits for a key.
    Rig rig("a" + answers.Script() + "{F8}");
    EXPECT_EQ(ExitOf([&] { RunProgram(rig.program); }).code, kExitScriptEnded);
    ASSERT_EQ(rig.machine.pixels.runs.size(), 12u);
    EXPECT_EQ(rig.machine.pixels.runs[0].left, 70);
  }
}

TEST(Questionnaire, CtrlBreakEndsItWithoutAReport) {
  // The break comes in place of the third answer, after the handle and its abbreviation, before
  // anything is saved.
  Rig rig("aDrub{Enter}DRB{Enter}{Break}");
  rig.files.entries["apply.nfo"] = {"older report"};
  const ProgramExit exit = ExitOf([&] { RunProgram(rig.program); });
  EXPECT_EQ(exit.code, kExitBreak);
  EXPECT_EQ(exit.lastLine, "^C");
  EXPECT_EQ(rig.files.entries.size(), 1u);
  EXPECT_EQ(rig.files.entries["apply.nfo"].bytes, "older report");
  // The list of writes would also show data sent to a temporary file, which the untouched entry
  // alone could not.
  EXPECT_TRUE(rig.files.writes.empty());
  EXPECT_EQ(rig.machine.mode, VideoMode::Text80x50);  // no clean-up
}

TEST(Questionnaire, EmptyApplyingForLeavesTwoSpacesBeforeTheQuestionMark) {
  Answers answers;
  // The prompt is put together as "doing " + answer + " ?  ", so an empty answer leaves the spaces
  // of both parts side by side.
  answers.simple[7] = "";
  Rig rig(answers.Script());
  AtTheMenu(rig);
  ExitOf([&] { RunQuestionnaire(rig.console, rig.graphics, rig.files, rig.output, rig.program.record); });
  EXPECT_EQ(rig.Row(15), Padded("For how long have you been doing  ?  5 years"));
}

}  // namespace
}  // namespace tyx::testing
