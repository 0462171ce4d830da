// The typing allowance as a table on a virtual clock: how many of the keys
// typed at a moment are taken.
#include "host_shared/line/typing_allowance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tyx::testing {
namespace {

struct Burst {
  std::int64_t atMs;
  int typed;
  int taken;
};

// A key held down: `perSecond` keys spread over each of `seconds` seconds.
std::vector<Burst> Repeating(int perSecond, int seconds) {
  std::vector<Burst> bursts;
  for (int i = 0; i < perSecond * seconds; ++i) bursts.push_back({i * 1000 / perSecond, 1, 1});
  return bursts;
}

TEST(TypingAllowance, ABurstThenARateAndTheRestDropped) {
  const struct {
    const char* name;
    TypingPace pace;
    std::vector<Burst> bursts;
  } cases[] = {
      {"a paste of a whole answer, then its Enter", {}, {{0, 126, 126}, {5, 1, 1}}},
      {"a flood: the burst, and nothing more at once", {}, {{0, 100000, 256}}},
      {"then the rate: 64 a second", {}, {{0, 300, 256}, {500, 100, 32}, {1500, 100, 64}}},
      {"a quiet while fills it again, never beyond the burst", {}, {{0, 256, 256}, {3600000, 1000, 256}}},
      {"typing at a person's pace is all taken", {}, {{0, 20, 20}, {1000, 20, 20}, {2000, 20, 20}, {3000, 20, 20}}},
      {"a key repeating 50 times a second for a minute", {}, Repeating(50, 60)},
      {"under a millisecond apart adds nothing", {1, 1000}, {{0, 1, 1}, {0, 1, 0}, {1, 1, 1}}},
      {"no rate: the burst, once", {10, 0}, {{0, 20, 10}, {100000, 5, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TypingAllowance allowance(c.pace);
    for (const Burst& burst : c.bursts) {
      int taken = 0;
      for (int i = 0; i < burst.typed; ++i) taken += allowance.Take(burst.atMs) ? 1 : 0;
      EXPECT_EQ(taken, burst.taken) << "at " << burst.atMs << " ms";
    }
  }
}

}  // namespace
}  // namespace tyx::testing
