#pragma once
// The bell's sound: 200 ms of a square wave at 896 Hz, the PC speaker's
// beep, through a one-pole low-pass as a small speaker's cone softens its
// edges, faded in and out so it does not click. Free of SDL, so it is tested
// without sound.
#include <cstdint>
#include <vector>

namespace tyx::window {

inline constexpr int kBeepRate = 22050;
inline constexpr int kBeepHz = 896;
inline constexpr int kBeepMs = 200;
// Where the low-pass starts to soften: well above the pitch, below the
// square's third harmonic.
inline constexpr double kBeepCornerHz = 2000.0;

// Signed 16-bit samples at `rate` per second.
std::vector<std::int16_t> BeepSamples(int rate = kBeepRate);

}  // namespace tyx::window
