#include "hosts/window/beep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tyx::window {
namespace {

TEST(Beep, TwoHundredMillisecondsAtThePcSpeakersPitchWithSoftenedEdges) {
  const std::vector<std::int16_t> beep = BeepSamples();
  EXPECT_EQ(beep.size(), static_cast<std::size_t>(kBeepRate / 5));
  // The pitch: rising zero crossings over the whole beep.
  int rising = 0;
  for (std::size_t i = 1; i < beep.size(); ++i) rising += beep[i - 1] < 0 && beep[i] >= 0;
  EXPECT_NEAR(rising * 1000.0 / kBeepMs, 896.0, 10.0);
  // Softened: a square wave jumps 8000 at once; through the low-pass no
  // step comes near that, and the level still reaches most of the square's.
  int steepest = 0;
  int loudest = 0;
  for (std::size_t i = 1; i < beep.size(); ++i) {
    steepest = std::max(steepest, std::abs(beep[i] - beep[i - 1]));
    loudest = std::max(loudest, std::abs(static_cast<int>(beep[i])));
  }
  EXPECT_LT(steepest, 8000 * 2 / 3);
  EXPECT_GT(loudest, 3500);
  EXPECT_LE(loudest, 4000);
  // Faded: no click at either end.
  EXPECT_LT(std::abs(beep.front()) + std::abs(beep.back()), 100);
}

}  // namespace
}  // namespace tyx::window
