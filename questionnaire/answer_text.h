#pragma once
// AnswerText: a string of 0 to 255 single-byte characters in code page 437.
// Answers, prompts and report lines are answer texts.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tyx {

using AnswerText = std::string;

inline constexpr std::size_t kAnswerTextCapacity = 255;

// The first 255 characters of text.
inline AnswerText ToAnswerText(std::string_view text) {
  return AnswerText(text.substr(0, std::min(text.size(), kAnswerTextCapacity)));
}

// Joining two texts keeps the first 255 characters.
inline AnswerText Join(std::string_view first, std::string_view second) {
  AnswerText joined = ToAnswerText(first);
  const std::size_t room = kAnswerTextCapacity - joined.size();
  joined.append(second.substr(0, std::min(second.size(), room)));
  return joined;
}

}  // namespace tyx
