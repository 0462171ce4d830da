// The time and idle limits as a table on a virtual clock: each step is an
// event at a moment and the actions it must bring.
#include "host_shared/line/session_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tyx::testing {
namespace {

// Every time in the tables is in milliseconds on the clock that the steps themselves supply, so
// nothing here sleeps.
constexpr std::int64_t kMinute = 60 * 1000;

struct Step {
  std::int64_t atMs;
  LimitEvent event;
  LimitActions actions;
  std::optional<std::int64_t> next;  // NextChangeMs afterwards
};

// The tables use kNothing where whatever is shown stays, and Show(LimitNotice::None) where a
// notice is taken down.
const LimitActions kNothing{};
LimitActions Show(LimitNotice notice) { return {notice, false}; }
LimitActions End(LimitNotice notice) { return {notice, true}; }

// One SessionLimits lives through the whole table, so each step builds on those before it and
// their order matters. NextChangeMs is read after the event has been handled. A failed expectation
// does not stop the run, and the traces name the table and the step.
void Play(const char* name, LimitSettings settings, const std::vector<Step>& steps) {
  SCOPED_TRACE(name);
  SessionLimits limits(settings);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + " at " + std::to_string(step.atMs) + " ms");
    const LimitActions actions = limits.On(step.event, step.atMs);
    EXPECT_EQ(actions.notice, step.actions.notice);
    EXPECT_EQ(actions.end, step.actions.end);
    EXPECT_EQ(limits.NextChangeMs(), step.next);
  }
}

TEST(SessionLimits, TheTimeLeftWarnsAMinuteBeforeAndEnds) {
  // The warning is due at 10 - 1 = 9 minutes exactly: a millisecond earlier brings nothing. Once
  // it has been given, the next change is the end itself.
  Play("ten minutes", {10 * kMinute, std::nullopt},
       {
           {0, LimitEvent::Tick, kNothing, 9 * kMinute},
           {5 * kMinute, LimitEvent::KeyTyped, kNothing, 9 * kMinute},
           {9 * kMinute - 1, LimitEvent::Tick, kNothing, 9 * kMinute},
           {9 * kMinute, LimitEvent::Tick, Show(LimitNotice::TimeNearlyUp), 10 * kMinute},
           {9 * kMinute + 5, LimitEvent::KeyTyped, kNothing, 10 * kMinute},  // typing does not take it away
           {10 * kMinute, LimitEvent::Tick, End(LimitNotice::TimeUp), std::nullopt},
           {11 * kMinute, LimitEvent::Tick, kNothing, std::nullopt},  // ended: nothing more
       });
  // The warning point, 5 seconds less a minute, is already past, so the first event brings the
  // notice. The end comes with a WaitBegins here: it does not need a Tick.
  Play("a few seconds left: the notice at once", {5000, std::nullopt},
       {
           {0, LimitEvent::Tick, Show(LimitNotice::TimeNearlyUp), 5000},
           {4999, LimitEvent::Tick, kNothing, 5000},
           {5000, LimitEvent::WaitBegins, End(LimitNotice::TimeUp), std::nullopt},
       });
  // Warning and end are both due at 0, and the end wins.
  Play("no time at all", {0, std::nullopt}, {{0, LimitEvent::Tick, End(LimitNotice::TimeUp), std::nullopt}});
}

TEST(SessionLimits, IdlenessCountsOnlyWhileTheProgramWaitsForAKey) {
  // The wait that begins at minute 10 would warn at 14 and end at 15; the key at minute 12 moves
  // these to 16 and 17. WaitEnds leaves no next change, and the wait at minute 30 gets its full
  // five minutes again.
  Play("five minutes idle", {std::nullopt, 5 * kMinute},
       {
           {0, LimitEvent::Tick, kNothing, std::nullopt},       // pausing: no idle limit runs
           {10 * kMinute, LimitEvent::Tick, kNothing, std::nullopt},
           {10 * kMinute, LimitEvent::WaitBegins, kNothing, 14 * kMinute},
           {12 * kMinute, LimitEvent::KeyTyped, kNothing, 16 * kMinute},  // typing starts it again
           {16 * kMinute, LimitEvent::Tick, Show(LimitNotice::IdleNearlyUp), 17 * kMinute},
           {16 * kMinute + 500, LimitEvent::KeyTyped, Show(LimitNotice::None), 20 * kMinute + 500},
           {16 * kMinute + 500, LimitEvent::WaitEnds, kNothing, std::nullopt},
           {30 * kMinute, LimitEvent::WaitBegins, kNothing, 34 * kMinute},
           {34 * kMinute, LimitEvent::Tick, Show(LimitNotice::IdleNearlyUp), 35 * kMinute},
           {35 * kMinute, LimitEvent::Tick, End(LimitNotice::IdleUp), std::nullopt},
       });
  // Each wait has its own six seconds: 100 + 6000 = 6100 for the first, 4000 + 6000 = 10000 for
  // the second. Ending a wait takes its notice down.
  Play("a six-second idle limit warns as the wait begins", {std::nullopt, 6000},
       {
           {100, LimitEvent::WaitBegins, Show(LimitNotice::IdleNearlyUp), 6100},
           {3000, LimitEvent::WaitEnds, Show(LimitNotice::None), std::nullopt},
           {4000, LimitEvent::WaitBegins, Show(LimitNotice::IdleNearlyUp), 10000},
           {10000, LimitEvent::Tick, End(LimitNotice::IdleUp), std::nullopt},
       });
}

TEST(SessionLimits, TheTimeNoticeOutranksTheIdleOne) {
  // The first event is at minute 7, yet the time is up at 10, so it counts from clock zero and not
  // from the first event. The key at 8:30 puts the idle warning off to 9:30; by then the time
  // notice is up, so the next change is minute 10 and not 9:30.
  Play("both", {10 * kMinute, 2 * kMinute},
       {
           {7 * kMinute, LimitEvent::WaitBegins, kNothing, 8 * kMinute},
           {8 * kMinute, LimitEvent::Tick, Show(LimitNotice::IdleNearlyUp), 9 * kMinute},
           {8 * kMinute + 30000, LimitEvent::KeyTyped, Show(LimitNotice::None), 9 * kMinute},
           {9 * kMinute, LimitEvent::Tick, Show(LimitNotice::TimeNearlyUp), 10 * kMinute},
           {9 * kMinute + 1, LimitEvent::KeyTyped, kNothing, 10 * kMinute},  // the time notice stays
           {10 * kMinute, LimitEvent::Tick, End(LimitNotice::TimeUp), std::nullopt},
       });
  // Both warnings fall on minute 9 (10 - 1, and 8 + 2 - 1), and one step can show only one notice.
  Play("both warn at once: time first", {10 * kMinute, 2 * kMinute},
       {
           {8 * kMinute, LimitEvent::WaitBegins, kNothing, 9 * kMinute},
           {9 * kMinute, LimitEvent::Tick, Show(LimitNotice::TimeNearlyUp), 10 * kMinute},
       });
  // An end by idleness leaves no next change, though the time limit still had 58 minutes to run.
  Play("idle ends first", {60 * kMinute, 2 * kMinute},
       {
           {0, LimitEvent::WaitBegins, kNothing, kMinute},
           {kMinute, LimitEvent::Tick, Show(LimitNotice::IdleNearlyUp), 2 * kMinute},
           {2 * kMinute, LimitEvent::Tick, End(LimitNotice::IdleUp), std::nullopt},
       });
}

}  // namespace
}  // namespace tyx::testing
