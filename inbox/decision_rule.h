#pragma once
// How votes become a proposed decision, as boards do for new users: a yes
// and a no threshold, set once for the inbox. The votes only propose; a
// member confirms the decision.
#include <optional>

#include "inbox/application_status.h"

namespace tyx::inbox {

struct Thresholds {
  int yes = 3;  // this many yes votes propose accepting
  int no = 3;   // this many no votes propose declining
  bool operator==(const Thresholds&) const = default;
};

inline constexpr int kMostVotesNeeded = 1000;

// What the votes propose for an application that takes votes: Accepted
// when the yes votes reach their threshold and the no votes do not reach
// theirs, Declined the other way round; nothing when neither or both do,
// or when the application is decided already.
std::optional<ApplicationStatus> ProposedDecision(ApplicationStatus status, int yes, int no,
                                                  const Thresholds& thresholds);

}  // namespace tyx::inbox
