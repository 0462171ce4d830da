/*
 * Checks proposed changes without making them: each function runs its tests in order and returns
 * the first reason for a refusal, or an empty string when the change may go ahead. None keeps any
 * state, so the caller must ask before it writes.
 */
#include "inbox/inbox_rules.h"

#include "inbox/decision_rule.h"
#include "inbox/plain_text.h"
#include "machine/cp437.h"
#include "machine/escaped_text.h"

namespace tyx::inbox {

namespace {

// The first character that has no place in a line of text (a control
// character, a line or paragraph separator), or an empty reason.
std::string WhyNotOneLine(std::string_view text, const char* what) {
  // The loop relies on DecodeUtf8 moving `at` past each character. An empty text passes, which is
  // why callers test for Blank first.
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < text.size()) {
    if (!DecodeUtf8(text, at, cp)) return std::string(what) + " is not valid UTF-8: " + QuotedText(text);
    if (SteersTheLine(cp)) {
      return std::string(what) + " holds a control or bidirectional character: " + QuotedText(text);
    }
  }
  return {};
}

bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

std::string WhyNoteRefused(std::string_view text) {
  if (Blank(text)) return "a note needs some text";
  // The limit counts bytes, not characters: 1000 letters é take 2000 bytes and pass, one more is
  // refused.
  if (text.size() > kLongestNote) {
    return "a note holds at most " + std::to_string(kLongestNote) + " bytes; this one has " +
           std::to_string(text.size());
  }
  return WhyNotOneLine(text, "a note");
}

std::string WhyMemberRefused(std::string_view member) {
  if (Blank(member)) return "a member needs a name";
  if (member.size() > kLongestMember) {
    return "a member's name holds at most " + std::to_string(kLongestMember) + " bytes: " + QuotedText(member);
  }
  // front() and back() need a non-empty name, which the Blank test above ensures.
  if (member.front() == ' ' || member.back() == ' ') return "a member's name cannot begin or end with a space";
  return WhyNotOneLine(member, "the member's name");
}

std::string WhyVoteRefused(std::int64_t id, ApplicationStatus status) {
  if (TakesVotes(status)) return {};
  return "application " + std::to_string(id) + " is " + std::string(StatusName(status)) +
         ": it takes no more votes (deciding it \"voting\" opens it again)";
}

std::string WhyThresholdsRefused(int yes, int no) {
  // The yes threshold is tested first, so for 0 yes and 0 no the reason is given once.
  for (const int votes : {yes, no}) {
    if (votes < 1 || votes > kMostVotesNeeded) {
      return "a threshold is a number of votes from 1 to " + std::to_string(kMostVotesNeeded) + ", not " +
             std::to_string(votes);
    }
  }
  return {};
}

}  // namespace tyx::inbox
