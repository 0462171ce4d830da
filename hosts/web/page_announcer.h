#pragma once
// The screen, told to a screen reader: the program's observer that hands
// what the screen says to the page's live region, as UTF-8 without the
// layout's padding, each text once.
#include <string>
#include <string_view>

#include "hosts/web/page.h"
#include "machine/presentation.h"

namespace tyx::web {

class PageAnnouncer : public ProgramObserver {
 public:
  explicit PageAnnouncer(Page& page) : page_(page) {}

  void TextShown(std::string_view text) override;
  void AnswerTaken(std::string_view text) override;
  void TypeOutStarted() override;

  // A new session: what was said before may be said again.
  void Reset() {
    lastShown_.clear();
    reasonLine_ = 0;
  }

 private:
  Page& page_;
  std::string lastShown_;  // the menu is drawn again after every key it ignores
  // The "Tell us" question takes three lines with no prompt of their own;
  // each is said as "line N of 3". 0: not in that question.
  int reasonLine_ = 0;
};

// Code page 437 text as a screen reader should get it: UTF-8, each line
// without the spaces around it, empty lines left out; code 0 is a space; a
// menu item's line "[A] :  Apply" as "A, Apply".
std::string SpokenText(std::string_view cp437);

// One line of UTF-8 as spoken: a menu item's "[A] :  Apply" (after any
// spaces) as "A, Apply", a control key's "^C" as "Control C".
std::string SpokenLine(std::string_view utf8);

// What is said while a text is typed out.
inline constexpr char kTypingOut[] = "typing out\u2026";

}  // namespace tyx::web
