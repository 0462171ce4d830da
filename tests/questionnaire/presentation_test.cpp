/*
 * Checks reduced motion and the program observer by running the same text or key script under
 * different settings. TypeOutAt types one text on a fresh rig and returns the row it leaves, so
 * that a faded run can serve as the expectation for an at-once run. RecordingObserver keeps the
 * reported texts in order, and the second test reads that list after a whole program session.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "questionnaire/type_out.h"
#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

class RecordingObserver : public ProgramObserver {
 public:
  // The text is copied into a string of its own, so the list does not depend on how long the
  // viewed characters live.
  void TextShown(std::string_view text) override { heard.emplace_back("shown", std::string(text)); }
  void AnswerTaken(std::string_view text) override { heard.emplace_back("answer", std::string(text)); }
  std::vector<std::pair<std::string, std::string>> heard;
};

struct Row {
  std::string cells;
  std::vector<std::uint8_t> attributes;
  int cursorColumn = 0;
  std::uint64_t clockMs = 0;
};

Row TypeOutAt(int column, const std::string& text, bool reducedMotion) {
  Rig rig;
  Presentation presentation;
  presentation.reducedMotion = reducedMotion;
  rig.console.SetPresentation(presentation);
  rig.console.SetTextMode(259);
  rig.console.MoveCursor(column, 5);
  TypeOut(rig.console, text, 9);
  Row row{rig.Row(5), {}, rig.console.CursorColumn(), rig.machine.clockMs};
  for (int c = 1; c <= 80; ++c) row.attributes.push_back(rig.Attribute(c, 5));
  return row;
}

TEST(ReducedMotion, TypeOutLeavesTheFadesCellsAtOnceInTheFinalColour) {
  struct Case {
    int column;
    std::string text;
  };
  // Clean landings, the stray cells from column 3, and the short texts' quirks.
  const Case cases[] = {{1, "Handle ?  "}, {4, "Handle ?  "}, {3, "ABCDEFGH"}, {1, "X"}, {10, "XY"}, {7, ""}};
  for (const Case& c : cases) {
    const Row faded = TypeOutAt(c.column, c.text, false);
    const Row atOnce = TypeOutAt(c.column, c.text, true);
    EXPECT_EQ(atOnce.cells, faded.cells) << c.column << " " << c.text;
    EXPECT_EQ(atOnce.cursorColumn, faded.cursorColumn) << c.column << " " << c.text;
    // Three extra steps let the last character finish its fade: 10 characters take (10 + 3) x 160
    // = 2080 ms, an empty text 480 ms.
    EXPECT_EQ(faded.clockMs, (c.text.size() + 3) * 160u);
    EXPECT_EQ(atOnce.clockMs, 0u) << "no pauses of its own";
    for (int k = 0; k < 80; ++k) {
      // A cell counts as written if the fade changed its attribute, strays included. For "X" at
      // column 1 the fade leaves 0x09 and 0x0B in columns 1 and 2, and the at-once run must have
      // 0x09 in both.
      const bool written = faded.attributes[k] != kNormalAttribute;
      EXPECT_EQ(atOnce.attributes[k], written ? 0x09 : kNormalAttribute) << c.column << " " << c.text << " column " << k + 1;
    }
  }
}

TEST(ProgramObserver, HearsTheMenuThePageEachWholePromptAndEachAnswer) {
  for (const bool reducedMotion : {false, true}) {
    // b opens the page, x leaves it, y redraws the menu and a starts the questions. Twelve Enters
    // end the handle and the eleven line answers after it, n is the single key, one more Enter
    // ends the contact line, the space answers the closing line and q quits.
    HeadlessHost host(ScriptOptions("bxya" "Zo{Code:137}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                                    "{Enter}{Enter}{Enter}{Enter}n{Enter} q"));
    MemoryFileSystem files;
    MemoryOutput output;
    RecordingObserver observer;
    Presentation presentation;
    presentation.reducedMotion = reducedMotion;
    presentation.observer = &observer;
    ProgramSession session(host, files, output, presentation);
    EXPECT_EQ(session.Run(), 0);

    const auto& heard = observer.heard;
    ASSERT_GE(heard.size(), 8u);
    const std::pair<std::string, std::string> menu{"shown", "      Choose:\n   [A] :  Apply\n   [B] :  Info\n   [Q] :  Quit"};
    EXPECT_EQ(heard[0], menu);
    EXPECT_EQ(heard[1].first, "shown");
    EXPECT_EQ(heard[1].second.substr(0, 20), " Okay,. do like this");
    EXPECT_EQ(std::count(heard[1].second.begin(), heard[1].second.end(), '\n'), 11) << "the page's twelve lines";
    EXPECT_EQ(heard[2], menu) << "x ends the page: the menu again";
    EXPECT_EQ(heard[3], menu) << "y at the menu: drawn again";
    EXPECT_EQ(heard[4], (std::pair<std::string, std::string>{"shown", "    So.. You want to join TyX? Okay just answer the following questions."}));
    EXPECT_EQ(heard[5], (std::pair<std::string, std::string>{"shown", "Handle ?  "}));
    EXPECT_EQ(heard[6], (std::pair<std::string, std::string>{"answer", "Zo\x89"}));
    // Gives the index of the first match; a missing item yields heard.size(), which the EXPECT_LT
    // below rules out.
    const auto at = [&](const std::pair<std::string, std::string>& item) {
      return std::find(heard.begin(), heard.end(), item) - heard.begin();
    };
    const auto key = at({"answer", "n"});
    EXPECT_LT(key, static_cast<long>(heard.size())) << "the single key of the InterNet question";
    EXPECT_EQ(at({"shown", "No? then how can we get in touch with you ?  "}), key + 1);
    EXPECT_EQ(heard.back(), (std::pair<std::string, std::string>{"shown", "  dRUb/TYX '96"}));
  }
}

}  // namespace
}  // namespace tyx::testing
