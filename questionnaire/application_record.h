#pragma once
// The applicant's answers, in the order in which they are asked. One record
// lives for the whole run; each questionnaire overwrites every field before
// the report is written. Nothing is validated, trimmed or converted.
#include <cstdint>

#include "questionnaire/answer_text.h"

namespace tyx {

struct ApplicationRecord {
  AnswerText handle;
  AnswerText handleAbbreviation;
  AnswerText country;
  AnswerText age;
  AnswerText sex;
  AnswerText presentAffiliations;
  AnswerText pastAffiliations;
  AnswerText applyingFor;
  AnswerText experienceDuration;
  AnswerText reason1;
  AnswerText reason2;
  AnswerText reason3;
  std::uint8_t internetAccessKey = 0;  // the Y/N key exactly as typed
  AnswerText contact;
  bool operator==(const ApplicationRecord&) const = default;
};

}  // namespace tyx
