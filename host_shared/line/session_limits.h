#pragma once
// How long a caller may stay: the minutes a board gives them, and how long
// they may leave the program waiting for a key. A minute before either end
// the caller gets a notice; at the end the session ends as at carrier loss.
// Plain logic on a clock the host passes in (milliseconds from the
// session's start), so its table is tested without waiting; LimitsWatch
// puts it on the line engine.
//
//   state        event                              -> state       actions
//   not Ended    no time left                       -> Ended       notice TimeUp, end
//   not Ended    waited idleLimit without a key     -> Ended       notice IdleUp, end
//   Calm         a minute of time left              -> TimeWarned  notice TimeNearlyUp
//   IdleWarned   a minute of time left              -> TimeWarned  notice TimeNearlyUp
//   Calm         waited idleLimit less a minute     -> IdleWarned  notice IdleNearlyUp
//   IdleWarned   a key, or the wait ends            -> Calm        notice taken away
//   TimeWarned   a key, or the wait ends            -> TimeWarned  nothing
//   Ended        anything                           -> Ended       nothing
//
// A limit shorter than the minute's warning shows its notice at once.
#include <cstdint>
#include <optional>
#include <string>

#include "host_shared/line/line_engine.h"

namespace tyx {

inline constexpr std::int64_t kLimitWarningMs = 60 * 1000;

struct LimitSettings {
  std::optional<std::int64_t> timeLeftMs;  // none: no time limit
  std::optional<std::int64_t> idleLimitMs;  // none: no idle limit
};

enum class LimitNotice { None, TimeNearlyUp, IdleNearlyUp, TimeUp, IdleUp };

enum class LimitEvent {
  Tick,        // the clock moved on (the host calls at NextChangeMs())
  KeyTyped,    // the caller typed something
  WaitBegins,  // the program waits for a key
  WaitEnds,    // it has one
};

struct LimitActions {
  std::optional<LimitNotice> notice;  // the notice to show from now (None: none)
  bool end = false;                   // end the session
  bool operator==(const LimitActions&) const = default;
};

class SessionLimits {
 public:
  enum class State { Calm, IdleWarned, TimeWarned, Ended };

  explicit SessionLimits(LimitSettings settings) : settings_(settings) {}

  // What happens at `nowMs` (never earlier than the last call's).
  LimitActions On(LimitEvent event, std::int64_t nowMs);

  // When the next Tick may change something; none while nothing can.
  std::optional<std::int64_t> NextChangeMs() const;

  State state() const { return state_; }

 private:
  std::optional<std::int64_t> TimeEndMs() const;
  std::optional<std::int64_t> IdleEndMs() const;  // while the program waits

  LimitSettings settings_;
  State state_ = State::Calm;
  bool waiting_ = false;
  std::int64_t idleSinceMs_ = 0;
};

// The notice the caller reads on the bottom row.
std::string LimitNoticeText(LimitNotice notice);

// Why a limit ended the session, as the engine's end reason says it.
inline constexpr const char* kTimeUpReason = "the caller's time is up";
inline constexpr const char* kIdleReason = "the caller was idle too long";

// The limits as the line engine's watch.
class LimitsWatch : public LineWatch {
 public:
  explicit LimitsWatch(LimitSettings settings) : limits_(settings) {}
  Verdict On(Moment moment, std::int64_t sessionMs) override;
  std::optional<std::int64_t> NextChangeMs() const override { return limits_.NextChangeMs(); }

 private:
  SessionLimits limits_;
};

}  // namespace tyx
