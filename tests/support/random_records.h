#pragma once
// Records the program can store, at random: answers of bytes 32 to 255 as
// the line editor takes them, at most 126 long, with the pieces of the
// report's format an applicant may well type, and now and then a line
// feed, which only a script or another program puts there.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "questionnaire/application_record.h"

namespace tyx::testing {

inline AnswerText* AnswerOf(ApplicationRecord& r, int i) {
  AnswerText* fields[] = {&r.handle,       &r.handleAbbreviation, &r.country,        &r.age,
                          &r.sex,          &r.presentAffiliations, &r.pastAffiliations, &r.applyingFor,
                          &r.experienceDuration, &r.reason1,      &r.reason2,        &r.reason3,
                          &r.contact};
  return fields[i];
}
inline constexpr int kAnswerCount = 13;  // and the Y/N key

// `lineFeeds`: whether an answer may hold a line feed.
inline AnswerText RandomAnswer(std::mt19937& random, bool lineFeeds = true) {
  static const std::vector<std::string> kPieces = {" ]", ": ", " [ ", " : ", "\n", "]", "[", " "};
  std::uniform_int_distribution<int> lengthOf(0, 126);
  std::uniform_int_distribution<int> byte(32, 255);
  std::uniform_int_distribution<int> choice(0, 9);
  const std::size_t length = static_cast<std::size_t>(lengthOf(random) % (choice(random) < 2 ? 3 : 127));
  AnswerText answer;
  while (answer.size() < length) {
    if (choice(random) == 0) {
      const std::string& piece = kPieces[static_cast<std::size_t>(choice(random)) % kPieces.size()];
      if (lineFeeds || piece != "\n") answer += piece;
    } else {
      answer.push_back(static_cast<char>(byte(random)));
    }
  }
  answer.resize(length);
  return answer;
}

inline ApplicationRecord RandomRecord(std::mt19937& random, bool lineFeeds = true) {
  ApplicationRecord record;
  for (int i = 0; i < kAnswerCount; ++i) *AnswerOf(record, i) = RandomAnswer(random, lineFeeds);
  record.internetAccessKey = static_cast<std::uint8_t>(random() % 256);
  return record;
}

}  // namespace tyx::testing
