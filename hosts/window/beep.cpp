/*
 * Builds the beep sample by sample: a faded square wave is smoothed through `level`, which carries
 * over from one sample to the next.
 */
#include "hosts/window/beep.h"

#include <algorithm>
#include <cmath>

namespace tyx::window {

std::vector<std::int16_t> BeepSamples(int rate) {
  const int length = rate * kBeepMs / 1000;
  const int fade = rate / 200;  // 5 ms
  const double pass = 1.0 - std::exp(-2.0 * 3.14159265358979323846 * kBeepCornerHz / rate);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(length));
  double level = 0;
  for (int i = 0; i < length; ++i) {
    // Counts half-waves, even ones high: at rate 22050, i = 12 gives 21504 / 22050 = 0, i = 13
    // gives 1.
    const bool high = (static_cast<long long>(i) * 2 * kBeepHz / rate) % 2 == 0;
    const double square = (high ? 4000.0 : -4000.0) * std::min({i, length - 1 - i, fade}) / fade;
    level += (square - level) * pass;
    samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(level));
  }
  return samples;
}

}  // namespace tyx::window
