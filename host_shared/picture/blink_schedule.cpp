/*
 * Combines the free-running phases with what the screen holds, scanning the cells again only when
 * pictureVersion differs from the one last scanned or after Forget.
 */
#include "host_shared/picture/blink_schedule.h"

#include <algorithm>

#include "host_shared/picture/blink.h"

namespace tyx::picture {

bool BlinkSchedule::HasBlinkingCells(const Machine& machine) {
  if (machine.InGraphics()) return false;
  if (checkedVersion_ != machine.pictureVersion) {
    const auto& cells = machine.text.Cells();
    blinkingCells_ = std::any_of(cells.begin(), cells.end(), [](const TextCell& cell) { return cell.attribute & 0x80; });
    checkedVersion_ = machine.pictureVersion;
  }
  return blinkingCells_;
}

FrameOptions BlinkSchedule::OptionsAt(const Machine& machine, bool cursor, std::uint64_t ms) {
  const BlinkPhase phase = BlinkAt(ms);
  FrameOptions options;
  // Held true when nothing blinks, so the options don't flip every 32 frames and make an unchanged
  // picture look new.
  options.blinkVisible = !HasBlinkingCells(machine) || phase.charactersVisible;
  options.showCursor = !machine.InGraphics() && cursor && phase.cursorOn;
  return options;
}

std::optional<std::uint64_t> BlinkSchedule::NextChange(const Machine& machine, bool cursor, std::uint64_t ms) {
  if (machine.InGraphics()) return std::nullopt;
  std::optional<std::uint64_t> next;
  if (cursor) next = NextToggle(ms, kCursorFrames);
  if (HasBlinkingCells(machine)) {
    const std::uint64_t blink = NextToggle(ms, kCharacterBlinkFrames);
    // From ms 0 the cursor flips at 229 and the characters at 458, so 229 is returned.
    next = next ? std::min(*next, blink) : blink;
  }
  return next;
}

}  // namespace tyx::picture
