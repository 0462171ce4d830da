/*
 * Finds each report line's fixed text by having ReportLines write two sample records and comparing
 * the results, so no label is repeated here. Shapes does this once and keeps the result;
 * ReportLayout uses it to cut a real record's lines, and LineStartOf to tell how a line begins.
 */
#include "inbox/report_layout.h"

#include <algorithm>
#include <vector>

#include "inbox/answer_fields.h"

namespace tyx::inbox {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string WithoutLineEnd(std::string line) {
  if (line.size() >= kCrLf.size() && line.compare(line.size() - kCrLf.size(), kCrLf.size(), kCrLf) == 0) {
    line.resize(line.size() - kCrLf.size());
  }
  return line;
}

// The fixed text of each line: the lines of a record with empty answers
// beside those of a record whose every answer is "x" differ in exactly
// the answers' places.
struct Shape {
  std::string before;
  std::string after;
  bool fixed = false;
};

const std::array<Shape, kReportLineCount>& Shapes() {
  static const std::array<Shape, kReportLineCount> shapes = [] {
    ApplicationRecord filled;
    for (const AnswerField& answer : kAnswerFields) filled.*answer.field = "x";
    // The two samples need different keys, or the key's line would pass for a fixed one.
    filled.internetAccessKey = 'x';
    ApplicationRecord empty;
    empty.internetAccessKey = 'y';
    const std::vector<std::string> a = ReportLines(empty);
    const std::vector<std::string> b = ReportLines(filled);
    std::array<Shape, kReportLineCount> made;
    for (int i = 0; i < kReportLineCount; ++i) {
      const std::string lineA = WithoutLineEnd(a[i]);
      const std::string lineB = WithoutLineEnd(b[i]);
      if (lineA == lineB) {
        made[i] = {lineA, {}, true};
        continue;
      }
      // The common front and back enclose the answer: "N: ]" against "N: x]" gives front 3 and
      // back 1, so `before` is "N: " and `after` is "]". The std::min below stops the back from
      // overlapping the front, which would wrap the unsigned length.
      const std::size_t front =
          static_cast<std::size_t>(std::mismatch(lineA.begin(), lineA.end(), lineB.begin(), lineB.end()).first -
                                   lineA.begin());
      const std::size_t back =
          static_cast<std::size_t>(std::mismatch(lineA.rbegin(), lineA.rend(), lineB.rbegin(), lineB.rend()).first -
                                   lineA.rbegin());
      // The key's line: "y" against "x" differ in the one key.
      const std::size_t answerA = lineA.size() - front - std::min(back, lineA.size() - front);
      Shape& shape = made[i];
      shape.before.assign(lineA, 0, front);
      shape.after.assign(lineA, front + answerA, std::string::npos);
    }
    return made;
  }();
  return shapes;
}

}  // namespace

std::array<ReportLinePart, kReportLineCount> ReportLayout(const ApplicationRecord& record) {
  const std::vector<std::string> lines = ReportLines(record);
  std::array<ReportLinePart, kReportLineCount> parts;
  for (int i = 0; i < kReportLineCount; ++i) {
    const Shape& shape = Shapes()[i];
    const std::string line = WithoutLineEnd(lines[i]);
    if (shape.fixed) {
      parts[i] = {line, {}, {}, false};
      continue;
    }
    // The answer is cut by the lengths of the fixed parts, not by searching, so an answer may
    // itself contain label text or brackets.
    parts[i] = {shape.before, line.substr(shape.before.size(), line.size() - shape.before.size() - shape.after.size()),
                shape.after, true};
  }
  return parts;
}

// `number` counts from 1 and is not checked, so callers must stay within 1 to kReportLineCount.
// The reference stays valid, as the table is static.
const LineStart& LineStartOf(int number) {
  static const std::array<LineStart, kReportLineCount> starts = [] {
    std::array<LineStart, kReportLineCount> made;
    for (int i = 0; i < kReportLineCount; ++i) made[i] = {Shapes()[i].before, Shapes()[i].fixed};
    return made;
  }();
  return starts[number - 1];
}

}  // namespace tyx::inbox
