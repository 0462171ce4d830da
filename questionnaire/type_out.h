#pragma once
// The fading type-out: a line of text shown as if typed, one character every
// 160 ms, each character stepping down from White through LightCyan and Cyan
// to its final colour as the next ones appear.
#include <array>
#include <cstddef>

#include "machine/console.h"
#include "questionnaire/answer_text.h"

namespace tyx {

inline constexpr int kTypeOutStepMs = 160;

// The four colours nearest the head, newest first; the fourth is the caller's.
inline constexpr int kFadeWhite = 15;
inline constexpr int kFadeLightCyan = 11;
inline constexpr int kFadeCyan = 3;

struct TypeOutWrite {
  std::size_t position = 0;  // in the text, from 1
  int colour = 0;
  bool operator==(const TypeOutWrite&) const = default;
};

// What step i (1 to n + 3) of a text of n characters does: move the cursor
// `back` columns to the left on its row, then write `count` characters.
struct TypeOutStep {
  int back = 0;
  std::array<TypeOutWrite, 4> writes{};
  int count = 0;
};

TypeOutStep TypeOutStepAt(std::size_t i, std::size_t n, int finalColour);

// Types text out at the cursor. Uses only CursorColumn, CursorRow,
// MoveCursor, SetTextColour, WriteChar and Pause, so the console's quirks
// (ignored moves off the window, the wrap after column 80) shape the result.
// Leaves the cursor after the text and the colour at finalColour. With the
// console's reduced motion the text appears at once, in finalColour, where
// the fade would have left it, and the step pauses are left out. Tells the
// console's observer the text once it stands whole.
void TypeOut(Console& console, AnswerText text, int finalColour);

}  // namespace tyx
