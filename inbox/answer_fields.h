#pragma once
// The record's answers by the names the database and the exports give
// them, in the order they are asked; the Y/N key, one byte, stands apart
// (between the third reason and the contact).
#include <array>

#include "questionnaire/application_record.h"

namespace tyx::inbox {

struct AnswerField {
  const char* name;
  AnswerText ApplicationRecord::*field;
};

inline constexpr std::array<AnswerField, 13> kAnswerFields = {{
    {"handle", &ApplicationRecord::handle},
    {"handle_abbreviation", &ApplicationRecord::handleAbbreviation},
    {"country", &ApplicationRecord::country},
    {"age", &ApplicationRecord::age},
    {"sex", &ApplicationRecord::sex},
    {"present_affiliations", &ApplicationRecord::presentAffiliations},
    {"past_affiliations", &ApplicationRecord::pastAffiliations},
    {"applying_for", &ApplicationRecord::applyingFor},
    {"experience_duration", &ApplicationRecord::experienceDuration},
    {"reason1", &ApplicationRecord::reason1},
    {"reason2", &ApplicationRecord::reason2},
    {"reason3", &ApplicationRecord::reason3},
    {"contact", &ApplicationRecord::contact},
}};

inline constexpr const char* kKeyField = "internet_access_key";
inline constexpr std::size_t kKeyBefore = 12;  // the key is asked before the contact

}  // namespace tyx::inbox
