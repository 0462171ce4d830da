/*
 * Checks the blink timing: which phase a time in milliseconds falls in, when the next flip comes,
 * and how long to wait for it. The cursor flips every 16 frames and the text every 32, so the pair
 * of them repeats after 64 frames, at 915 ms.
 */
#include "host_shared/picture/blink.h"

#include <gtest/gtest.h>

namespace tyx::picture {
namespace {

TEST(WindowTiming, TheCursorAndBlinkingTextFollowTheAdaptersFrameCounter) {
  const struct {
    std::uint64_t ms;
    BlinkPhase phase;
  } cases[] = {
      {0, {true, true}},    {228, {true, true}},    // frame 15
      {229, {false, true}}, {457, {false, true}},   // frames 16 to 31
      {458, {true, false}}, {685, {true, false}},   // frames 32 to 47
      {686, {false, false}}, {914, {false, false}},  // frames 48 to 63
      {915, {true, true}},                           // frame 64
  };
  for (const auto& c : cases) EXPECT_EQ(BlinkAt(c.ms), c.phase) << c.ms << " ms";
}

TEST(WindowTiming, WakeUpsLandOnTheFirstMillisecondOfEachNewPhase) {
  EXPECT_EQ(NextToggle(0, kCursorFrames), 229u);
  EXPECT_EQ(NextToggle(229, kCursorFrames), 458u);
  EXPECT_EQ(NextToggle(0, kCharacterBlinkFrames), 458u);
  // A frame lasts about 14.3 ms (915 / 64), so steps of 7 ms start from every frame. The old phase
  // one millisecond before the toggle and the new one at it pin the toggle to the exact
  // millisecond.
  for (std::uint64_t ms = 0; ms < 10000; ms += 7) {
    const std::uint64_t cursor = NextToggle(ms, kCursorFrames);
    EXPECT_EQ(BlinkAt(cursor - 1).cursorOn, BlinkAt(ms).cursorOn) << ms;
    EXPECT_NE(BlinkAt(cursor).cursorOn, BlinkAt(ms).cursorOn) << ms;
    const std::uint64_t text = NextToggle(ms, kCharacterBlinkFrames);
    EXPECT_EQ(BlinkAt(text - 1).charactersVisible, BlinkAt(ms).charactersVisible) << ms;
    EXPECT_NE(BlinkAt(text).charactersVisible, BlinkAt(ms).charactersVisible) << ms;
  }
}

TEST(WindowTiming, WaitsRoundUpSoTheyNeverEndEarly) {
  const struct {
    // 1001 us must give 2 ms, as 1 ms would end 1 us early; a time already past gives 0, not a
    // negative wait.
    std::int64_t remainingUs;
    int ms;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {999, 1}, {1000, 1}, {1001, 2}, {160000, 160}};
  for (const auto& c : cases) EXPECT_EQ(WaitMilliseconds(c.remainingUs), c.ms) << c.remainingUs;
}

}  // namespace
}  // namespace tyx::picture
