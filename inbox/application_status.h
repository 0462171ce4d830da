#pragma once
// Where an application stands: just collected, being voted on, or decided.
#include <array>
#include <optional>
#include <string_view>

namespace tyx::inbox {

enum class ApplicationStatus { New, Voting, Accepted, Declined };

inline constexpr std::array<ApplicationStatus, 4> kStatuses = {
    ApplicationStatus::New, ApplicationStatus::Voting, ApplicationStatus::Accepted, ApplicationStatus::Declined};

// "new", "voting", "accepted", "declined": the names the database, the
// command line and the exports use.
std::string_view StatusName(ApplicationStatus status);

// The status a name stands for, in any letter case.
std::optional<ApplicationStatus> StatusNamed(std::string_view name);

// A decided application takes no more votes until it is opened again.
inline bool TakesVotes(ApplicationStatus status) {
  return status == ApplicationStatus::New || status == ApplicationStatus::Voting;
}

}  // namespace tyx::inbox
