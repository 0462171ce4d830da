#pragma once
// The adapter's blinking, driven by its 70 Hz frame counter: the text
// cursor changes every 16 frames (about 229 ms on, 229 ms off) and blinking
// characters every 32 frames (about 457 ms). Times are milliseconds since the
// host started; the phases run freely, as the adapter's counter does.
#include <cstdint>

namespace tyx::picture {

inline constexpr int kFramesPerSecond = 70;
inline constexpr int kCursorFrames = 16;
inline constexpr int kCharacterBlinkFrames = 32;

struct BlinkPhase {
  bool cursorOn = true;
  bool charactersVisible = true;
  bool operator==(const BlinkPhase&) const = default;
};

BlinkPhase BlinkAt(std::uint64_t ms);

// The first millisecond after `ms` at which the phase of something that
// changes every `frames` frames changes.
std::uint64_t NextToggle(std::uint64_t ms, int frames);

// How long to wait, in whole milliseconds, so that a wait that starts
// `remainingUs` microseconds before a deadline does not wake before it.
int WaitMilliseconds(std::int64_t remainingUs);

}  // namespace tyx::picture
