/*
 * Writes an application record out as the report and reads such a report back, both driven by one
 * table of line shapes. ReportLines and FormatReport walk the table from top to bottom and make a
 * line from each shape and the record. ReadReport walks it in the same order, cuts one line at a
 * time off the front of the bytes and has ReadLine check it and store its answer. The first
 * mismatch ends the reading with its line number and reason.
 */
#include "questionnaire/report_format.h"

#include <array>

namespace tyx {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// One line of the report: a fixed text alone, a label and an answer, the
// answer between brackets, or the label and the one Y/N key.
struct LineShape {
  enum class Kind { Fixed, Labelled, Bracketed, Key };
  Kind kind;
  std::string_view text;                         // the fixed text or the label
  // Writing and reading reach the same field through this pointer. It stays null for Fixed and
  // Key, whose cases do not use it.
  AnswerText ApplicationRecord::*answer = nullptr;  // Labelled, Bracketed
};

using K = LineShape::Kind;
using R = ApplicationRecord;

constexpr std::string_view kBracketOpen = " [ ";
constexpr std::string_view kBracketClose = " ]";

// Row k is line k of the report, for writing and reading alike. A row left out would still
// compile: the array fills its end with value-initialized shapes, which are Fixed and empty.
const std::array<LineShape, kReportLineCount> kShapes = {{
    {K::Fixed, ""},
    {K::Fixed, "   okay, check if this dude is acceptable or not, he wants to know =) "},
    {K::Fixed, ""},
    {K::Labelled, " handle             : ", &R::handle},
    {K::Labelled, " handle abbrev.     : ", &R::handleAbbreviation},
    {K::Labelled, " country            : ", &R::country},
    {K::Labelled, " age                : ", &R::age},
    {K::Labelled, " sex                : ", &R::sex},
    {K::Labelled, " present affils     : ", &R::presentAffiliations},
    {K::Labelled, " past affils        : ", &R::pastAffiliations},
    {K::Labelled, " applying for       : ", &R::applyingFor},
    {K::Labelled, " have done that for : ", &R::experienceDuration},
    {K::Fixed, " why wanna join & why we should let him in."},
    {K::Bracketed, "", &R::reason1},
    {K::Bracketed, "", &R::reason2},
    {K::Bracketed, "", &R::reason3},
    {K::Key, " internet access? [Y/N] : "},
    {K::Fixed, " e-mail or how to get in touch with dude."},
    {K::Bracketed, "", &R::contact},
    {K::Fixed, ""},
    {K::Fixed, ""},
    {K::Fixed, " z4rk^tyx.. (yeah, I know it sucks)"},
}};

std::string LineOf(const LineShape& shape, const ApplicationRecord& record) {
  std::string line;
  switch (shape.kind) {
    case K::Fixed:
      line = shape.text;
      break;
    case K::Labelled:
      line = std::string(shape.text) + record.*shape.answer;
      break;
    case K::Bracketed:
      line = std::string(kBracketOpen) + record.*shape.answer + std::string(kBracketClose);
      break;
    case K::Key:
      line = std::string(shape.text) + static_cast<char>(record.internetAccessKey);
      break;
  }
  return line + std::string(kLineEnd);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The size check comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix, and substr would then throw.
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Appended in steps, as QuotedText is (machine/escaped_text.cpp), which
// GCC 12's -Wrestrict does not misread.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

// Reads one line's answer into the record; the reason when it is not there.
std::string ReadLine(const LineShape& shape, std::string_view line, ApplicationRecord& record) {
  // Fixed and Key return from their cases; Labelled and Bracketed leave just the answer in `line`
  // for the shared length check and store below.
  switch (shape.kind) {
    case K::Fixed:
      if (line != shape.text) return "it should read " + Quoted(shape.text);
      return {};
    case K::Labelled:
      if (!StartsWith(line, shape.text)) return "it should start with the label " + Quoted(shape.text);
      line.remove_prefix(shape.text.size());
      break;
    case K::Bracketed:
      // The length test keeps the brackets from sharing a space: " [ ]" has 4 characters and
      // passes both other tests, but 3 + 2 are needed, and 4 - 3 - 2 would wrap.
      if (line.size() < kBracketOpen.size() + kBracketClose.size() || !StartsWith(line, kBracketOpen) ||
          !EndsWith(line, kBracketClose)) {
        return "it should be an answer between \" [ \" and \" ]\"";
      }
      line = line.substr(kBracketOpen.size(), line.size() - kBracketOpen.size() - kBracketClose.size());
      break;
    case K::Key:
      if (!StartsWith(line, shape.text)) return "it should start with the label " + Quoted(shape.text);
      if (line.size() != shape.text.size() + 1) return "it should hold one key after its label";
      record.internetAccessKey = static_cast<std::uint8_t>(line.back());
      return {};
  }
  // A longer answer is refused, not cut to 255: a cut one would no longer give these bytes when
  // written again.
  if (line.size() > kAnswerTextCapacity) {
    return "its answer is " + std::to_string(line.size()) + " characters long, more than " +
           std::to_string(kAnswerTextCapacity);
  }
  record.*shape.answer = AnswerText(line);
  return {};
}

}  // namespace

// The lines stay separate so that SaveReport can tell at which one a write failed.
std::vector<std::string> ReportLines(const ApplicationRecord& record) {
  std::vector<std::string> lines;
  lines.reserve(kShapes.size());
  for (const LineShape& shape : kShapes) lines.push_back(LineOf(shape, record));
  return lines;
}

std::string FormatReport(const ApplicationRecord& record) {
  std::string report;
  for (const std::string& line : ReportLines(record)) report += line;
  return report;
}

ReportReading ReadReport(std::string_view bytes) {
  ApplicationRecord record;
  for (int number = 1; number <= kReportLineCount; ++number) {
    const LineShape& shape = kShapes[number - 1];
    const auto refuse = [&](std::string why) { return ReportReading{std::nullopt, number, std::move(why)}; };
    if (bytes.empty()) return refuse("the report ends before it");
    // The Y/N key may be any byte, a CR included, so its line is one
    // label and one byte long; every other line ends at its first CR LF.
    std::size_t length = 0;
    // With a wrong label or no byte after it, the line takes the other branch, and ReadLine gives
    // the reason once a CR LF is found.
    if (shape.kind == K::Key && StartsWith(bytes, shape.text) && bytes.size() > shape.text.size()) {
      length = shape.text.size() + 1;
      if (bytes.substr(length, kLineEnd.size()) != kLineEnd) {
        return refuse("it should hold one key after its label, then CR LF");
      }
    } else {
      length = bytes.find(kLineEnd);
      if (length == std::string_view::npos) return refuse("it does not end with CR LF: the report is cut short");
    }
    if (std::string why = ReadLine(shape, bytes.substr(0, length), record); !why.empty()) return refuse(why);
    // Both branches have found a CR LF at `length`, so this removes no more than is there.
    bytes.remove_prefix(length + kLineEnd.size());
  }
  if (!bytes.empty()) {
    return ReportReading{std::nullopt, kReportLineCount,
                         std::to_string(bytes.size()) + " bytes follow the last line"};
  }
  return ReportReading{record, 0, {}};
}

}  // namespace tyx
