/*
 * Turns timed events into notices and session ends. LimitsWatch translates the engine's moments
 * into events for SessionLimits::On, which moves one state forward, and words the outcome.
 * NextChangeMs reads that same state to say when a Tick is next worth sending, so the two must
 * agree on which warnings are still due.
 */
#include "host_shared/line/session_limits.h"

#include <algorithm>

namespace tyx {

std::optional<std::int64_t> SessionLimits::TimeEndMs() const { return settings_.timeLeftMs; }

std::optional<std::int64_t> SessionLimits::IdleEndMs() const {
  // Idle time counts only while the program waits for a key, so a long computation never ends the
  // session as idle.
  if (!waiting_ || !settings_.idleLimitMs) return std::nullopt;
  return idleSinceMs_ + *settings_.idleLimitMs;
}

LimitActions SessionLimits::On(LimitEvent event, std::int64_t nowMs) {
  if (state_ == State::Ended) return {};
  switch (event) {
    case LimitEvent::Tick:
      break;
    case LimitEvent::KeyTyped:
      idleSinceMs_ = nowMs;
      break;
    case LimitEvent::WaitBegins:
      waiting_ = true;
      idleSinceMs_ = nowMs;
      break;
    case LimitEvent::WaitEnds:
      waiting_ = false;
      break;
  }
  const auto reached = [nowMs](std::optional<std::int64_t> at, std::int64_t before) {
    return at && nowMs >= *at - before;
  };
  // Ends come before warnings and time before idle: a late call skips the warning, and when both
  // limits have passed the reason is time.
  if (reached(TimeEndMs(), 0)) {
    state_ = State::Ended;
    return {LimitNotice::TimeUp, true};
  }
  if (reached(IdleEndMs(), 0)) {
    state_ = State::Ended;
    return {LimitNotice::IdleUp, true};
  }
  if (state_ != State::TimeWarned && reached(TimeEndMs(), kLimitWarningMs)) {
    state_ = State::TimeWarned;
    return {LimitNotice::TimeNearlyUp, false};
  }
  // With a limit of 300000 and a wait begun at 10000, this holds from 250000; a key at 260000
  // moves the end to 560000 and clears it.
  const bool idleNearlyUp = reached(IdleEndMs(), kLimitWarningMs);
  if (state_ == State::Calm && idleNearlyUp) {
    state_ = State::IdleWarned;
    return {LimitNotice::IdleNearlyUp, false};
  }
  if (state_ == State::IdleWarned && !idleNearlyUp) {
    state_ = State::Calm;
    return {LimitNotice::None, false};
  }
  // No notice leaves the bottom row as it is, whereas LimitNotice::None clears it.
  return {};
}

std::optional<std::int64_t> SessionLimits::NextChangeMs() const {
  if (state_ == State::Ended) return std::nullopt;
  std::optional<std::int64_t> next;
  const auto consider = [&next](std::optional<std::int64_t> at) {
    if (at) next = next ? std::min(*next, *at) : *at;
  };
  const std::optional<std::int64_t> timeEnd = TimeEndMs();
  const std::optional<std::int64_t> idleEnd = IdleEndMs();
  consider(timeEnd);
  consider(idleEnd);
  // A warning already given is left out, or its past moment would keep being returned as the next
  // change.
  if (timeEnd && state_ != State::TimeWarned) consider(*timeEnd - kLimitWarningMs);
  if (idleEnd && state_ == State::Calm) consider(*idleEnd - kLimitWarningMs);
  return next;
}

std::string LimitNoticeText(LimitNotice notice) {
  switch (notice) {
    case LimitNotice::None:
      return "";
    case LimitNotice::TimeNearlyUp:
      return " Your time on the board is nearly up: this program ends within a minute.";
    case LimitNotice::IdleNearlyUp:
      return " Still there? Press a key, or this program ends within a minute.";
    case LimitNotice::TimeUp:
      return " Your time on the board is up. Goodbye!";
    case LimitNotice::IdleUp:
      return " No key came for a long while. Goodbye!";
  }
  return "";
}

LineWatch::Verdict LimitsWatch::On(Moment moment, std::int64_t sessionMs) {
  // Indexed by the moment's value, so the entries must keep the order of LineWatch::Moment.
  static constexpr LimitEvent kEvents[] = {LimitEvent::Tick, LimitEvent::KeyTyped, LimitEvent::WaitBegins,
                                           LimitEvent::WaitEnds};
  const LimitActions actions = limits_.On(kEvents[static_cast<int>(moment)], sessionMs);
  Verdict verdict;
  if (actions.notice) verdict.notice = LimitNoticeText(*actions.notice);
  if (actions.end) verdict.end = *actions.notice == LimitNotice::TimeUp ? kTimeUpReason : kIdleReason;
  return verdict;
}

}  // namespace tyx
