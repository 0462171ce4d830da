/*
 * Checks the two vote counts against their thresholds separately and proposes only when exactly
 * one is reached: with both thresholds at 3, 3 yes and 2 no propose accepting, 3 and 3 nothing.
 */
#include "inbox/decision_rule.h"

namespace tyx::inbox {

std::optional<ApplicationStatus> ProposedDecision(ApplicationStatus status, int yes, int no,
                                                  const Thresholds& thresholds) {
  if (!TakesVotes(status)) return std::nullopt;
  const bool accept = yes >= thresholds.yes;
  const bool decline = no >= thresholds.no;
  if (accept == decline) return std::nullopt;
  return accept ? ApplicationStatus::Accepted : ApplicationStatus::Declined;
}

}  // namespace tyx::inbox
