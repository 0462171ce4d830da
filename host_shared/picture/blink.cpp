/*
 * Converts a millisecond clock to frame numbers, and frame numbers to on/off phases and the times
 * they flip, all in integers.
 */
#include "host_shared/picture/blink.h"

#include <limits>

namespace tyx::picture {

namespace {
std::uint64_t FrameAt(std::uint64_t ms) { return ms * kFramesPerSecond / 1000; }
}  // namespace

BlinkPhase BlinkAt(std::uint64_t ms) {
  const std::uint64_t frame = FrameAt(ms);
  return {(frame / kCursorFrames) % 2 == 0, (frame / kCharacterBlinkFrames) % 2 == 0};
}

std::uint64_t NextToggle(std::uint64_t ms, int frames) {
  const std::uint64_t period = static_cast<std::uint64_t>(frames);
  // From ms 0 with 16 frames, nextFrame is 16 and the result 16069 / 70 = 229; FrameAt(228) is
  // still 15.
  const std::uint64_t nextFrame = (FrameAt(ms) / period + 1) * period;
  // The first millisecond whose frame number reaches nextFrame.
  return (nextFrame * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

int WaitMilliseconds(std::int64_t remainingUs) {
  if (remainingUs <= 0) return 0;
  // Rounds up: 1 us waits 1 ms, 1001 us waits 2.
  const std::int64_t ms = (remainingUs + 999) / 1000;
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

}  // namespace tyx::picture
