#include "questionnaire/type_out.h"

#include <algorithm>
#include <cstdint>

namespace tyx {

TypeOutStep TypeOutStepAt(std::size_t i, std::size_t n, int finalColour) {
  TypeOutStep step;
  // Back over the three characters still fading; in the closing steps one
  // fewer each time, so the cursor ends just after the text.
  step.back = i <= n ? 3 : 4 - static_cast<int>(i - n);
  const auto add = [&](std::size_t position, int colour) { step.writes[step.count++] = {position, colour}; };
  if (3 < i && i < n + 4) add(i - 3, finalColour);
  if (2 < i && i < n + 3) add(i - 2, kFadeCyan);
  if (1 < i && i < n + 2) add(i - 1, kFadeLightCyan);
  if (i < n + 1) add(i, kFadeWhite);
  return step;
}

void TypeOut(Console& console, AnswerText text, int finalColour) {
  const std::size_t n = std::min(text.size(), kAnswerTextCapacity);
  // Without motion the same steps run unpaused and in the final colour, so
  // the text lands exactly where the fade would have left it.
  const bool animated = !console.presentation().reducedMotion;
  if (ProgramObserver* observer = console.presentation().observer) observer->TypeOutStarted();
  for (std::size_t i = 1; i <= n + 3; ++i) {
    const TypeOutStep step = TypeOutStepAt(i, n, finalColour);
    // The column is handed over as a byte: a move left of column 1 wraps
    // to a large column and is ignored like any move off the window.
    const int row = console.CursorRow();
    console.MoveCursor(static_cast<std::uint8_t>(console.CursorColumn() - step.back), row);
    for (int w = 0; w < step.count; ++w) {
      console.SetTextColour(animated ? step.writes[w].colour : finalColour);
      console.WriteChar(static_cast<std::uint8_t>(text[step.writes[w].position - 1]));
    }
    if (animated) console.Pause(kTypeOutStepMs);
  }
  if (ProgramObserver* observer = console.presentation().observer) observer->TextShown(text.substr(0, n));
}

}  // namespace tyx
