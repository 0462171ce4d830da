/*
 * Counts program time by adding each hidden stretch to a total when Show ends it; while one is
 * open, time is read as of its start.
 */
#include "hosts/web/page_clock.h"

#include <algorithm>

namespace tyx::web {

void PageClock::Start(double nowMs) {
  startMs_ = nowMs;
  hiddenTotalMs_ = 0;
  // hidden_ is kept, so a session begun on a hidden page stands at 0 until Show.
  hiddenSinceMs_ = nowMs;
}

void PageClock::Hide(double nowMs) {
  if (hidden_) return;
  hidden_ = true;
  hiddenSinceMs_ = nowMs;
}

void PageClock::Show(double nowMs) {
  if (!hidden_) return;
  hidden_ = false;
  hiddenTotalMs_ += std::max(0.0, nowMs - std::max(hiddenSinceMs_, startMs_));
}

double PageClock::ProgramMs(double nowMs) const {
  const double until = hidden_ ? std::max(hiddenSinceMs_, startMs_) : nowMs;
  return std::max(0.0, until - startMs_ - hiddenTotalMs_);
}

double PageClock::PageMsAt(double programMs) const { return startMs_ + hiddenTotalMs_ + programMs; }

}  // namespace tyx::web
