#pragma once
// How much typing reaches the program: what a person types or pastes, and
// no more. A burst (a paste into a prompt, an answer typed ahead, a
// questionnaire a script types at once), then a steady rate (fast typing,
// a held key's repeat); every key beyond is dropped before the program
// sees it, so a flood costs the reading of its bytes and nothing of the
// program's time. A token bucket, plain logic on a clock the engine passes
// in (milliseconds), so its table is tested without waiting.
#include <cstdint>

namespace tyx {

struct TypingPace {
  // Keys taken at once after a quiet while: a paste of a whole answer (the
  // line editor's 126 characters and Enter) with room to spare.
  std::int64_t burst = 256;
  // Keys a second beyond the burst, for good: faster than a person types or
  // a key repeats.
  std::int64_t perSecond = 64;
};

class TypingAllowance {
 public:
  explicit TypingAllowance(TypingPace pace = {});

  // Whether a key typed at `nowMs` (never earlier than the last call's) is
  // taken; a key taken uses up its share of the allowance.
  bool Take(std::int64_t nowMs);

 private:
  TypingPace pace_;
  // In thousandths of a key, so the rate (keys a second) adds a whole
  // number each millisecond.
  std::int64_t credit_;
  std::int64_t lastMs_ = 0;
};

}  // namespace tyx
