#pragma once
// The report's 22 lines taken apart into what is fixed and what is the
// applicant's, learnt from the report's own writer
// (questionnaire/report_format.h): the screens colour the two apart, and
// recovering a report from text needs to know how each line begins.
#include <array>
#include <string>

#include "questionnaire/application_record.h"
#include "questionnaire/report_format.h"

namespace tyx::inbox {

// One line without its CR LF: the fixed text before the answer, the
// answer, the fixed text after it. A line without an answer is all
// `before`.
struct ReportLinePart {
  std::string before;
  std::string answer;
  std::string after;
  bool hasAnswer = false;
};

std::array<ReportLinePart, kReportLineCount> ReportLayout(const ApplicationRecord& record);

// How line `number` (1 to 22) begins: the whole line for a fixed one (then
// `fixed`), else the text before its answer.
struct LineStart {
  std::string text;
  bool fixed = false;
};
const LineStart& LineStartOf(int number);

}  // namespace tyx::inbox
