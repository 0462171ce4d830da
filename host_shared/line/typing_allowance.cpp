/*
 * Refills a capped credit from the time passed, then spends one key's worth or refuses the key.
 */
#include "host_shared/line/typing_allowance.h"

#include <algorithm>

namespace tyx {

namespace {

constexpr std::int64_t kOneKey = 1000;

}  // namespace

TypingAllowance::TypingAllowance(TypingPace pace) : pace_(pace), credit_(pace.burst * kOneKey) {}

bool TypingAllowance::Take(std::int64_t nowMs) {
  const std::int64_t full = pace_.burst * kOneKey;
  if (nowMs > lastMs_) {
    // Capped before multiplying, so no length of quiet overflows.
    const std::int64_t quiet = std::min(nowMs - lastMs_, full);
    // At 64 keys a second each millisecond adds 64, so an empty credit affords a key after 16 ms.
    credit_ = std::min(full, credit_ + quiet * pace_.perSecond);
    lastMs_ = nowMs;
  }
  if (credit_ < kOneKey) return false;
  credit_ -= kOneKey;
  return true;
}

}  // namespace tyx
