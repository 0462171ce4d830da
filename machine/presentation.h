#pragma once
// How the program presents itself beyond the picture, for hosts that need
// more than pixels: a screen reader's account of what the screen says, and
// a calmer screen for people who ask their system for less motion. Every
// host that sets nothing gets the program exactly as it always was.
#include <string_view>

namespace tyx {

// Told what the screen says once a text stands on it whole. Texts are code
// page 437 bytes; several lines come joined by '\n'. Called on the program's
// thread, between its own steps: an observer must not throw or block.
class ProgramObserver {
 public:
  virtual ~ProgramObserver() = default;

  // A text is now shown in full: a prompt once its type-out has finished,
  // the menu items, the instructions page.
  virtual void TextShown(std::string_view text) = 0;

  // The program took an answer: a line that ended with Enter, or the one
  // key of a single-key question.
  virtual void AnswerTaken(std::string_view text) = 0;

  // A text has begun to be typed out; TextShown follows when it stands whole.
  virtual void TypeOutStarted() {}
};

struct Presentation {
  // Type-outs show their text at once in its final colour instead of the
  // fade; the pauses between prompts stay.
  bool reducedMotion = false;
  // Told what the screen says; none by default.
  ProgramObserver* observer = nullptr;
};

}  // namespace tyx
