#pragma once
// The inbox's rules for a change, the same wherever it is asked for (the
// screen, the command line): each says why a change is refused, or
// nothing when it may be made.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "inbox/application_status.h"

namespace tyx::inbox {

inline constexpr std::size_t kLongestNote = 2000;   // bytes of UTF-8
inline constexpr std::size_t kLongestMember = 64;

// A note: one line of UTF-8 text, not empty or blank, without control,
// bidirectional or other invisible format characters.
std::string WhyNoteRefused(std::string_view text);

// A member's name: 1 to 64 bytes of printable UTF-8, no spaces at its ends.
std::string WhyMemberRefused(std::string_view member);

// Votes go to applications that take them (new or voting).
std::string WhyVoteRefused(std::int64_t id, ApplicationStatus status);

// Each threshold from 1 to kMostVotesNeeded.
std::string WhyThresholdsRefused(int yes, int no);

}  // namespace tyx::inbox
