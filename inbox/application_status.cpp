/*
 * Turns an ApplicationStatus into its lower-case name and back. StatusNamed holds no names of its
 * own but asks StatusName about each entry of kStatuses, so the two directions cannot disagree.
 */
#include "inbox/application_status.h"

#include <algorithm>
#include <cctype>

namespace tyx::inbox {

std::string_view StatusName(ApplicationStatus status) {
  switch (status) {
    case ApplicationStatus::New:
      return "new";
    case ApplicationStatus::Voting:
      return "voting";
    case ApplicationStatus::Accepted:
      return "accepted";
    case ApplicationStatus::Declined:
      return "declined";
  }
  // Reached only by a value outside the four enumerators.
  return "new";
}

std::optional<ApplicationStatus> StatusNamed(std::string_view name) {
  for (const ApplicationStatus status : kStatuses) {
    const std::string_view candidate = StatusName(status);
    // Equal sizes are checked first because std::equal reads as many characters of name as
    // candidate has. Only name is lowered, so "Voting" matches "voting".
    if (candidate.size() == name.size() &&
        std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      return status;
    }
  }
  return std::nullopt;
}

}  // namespace tyx::inbox
