#pragma once
// The report's format, in one place for the program that writes it and for
// whatever reads it back: 22 lines of code page 437 text, CR LF after each,
// the answers written exactly as stored between fixed labels.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/application_record.h"

namespace tyx {

inline constexpr const char* kReportFileName = "apply.nfo";
inline constexpr int kReportLineCount = 22;

// The 22 lines, each ending in CR LF.
std::vector<std::string> ReportLines(const ApplicationRecord& record);

// The whole report: the lines one after another.
std::string FormatReport(const ApplicationRecord& record);

// A report read back, or why the bytes are not one.
struct ReportReading {
  std::optional<ApplicationRecord> record;
  int line = 0;        // the first line that is not as the format says (1 to 22), or 0
  std::string reason;  // what is wrong there, in plain words; empty when read
};

// The record whose report these bytes are, exactly: every fixed text in its
// place, every line ended by CR LF, nothing after the last. Any answer the
// program can store is read back as it was (code page 437 bytes, " ]", ": "
// and line feeds inside answers included: only CR LF ends a line). Never
// guesses: bytes that differ anywhere from what the program writes are
// refused with the line and the reason.
ReportReading ReadReport(std::string_view bytes);

}  // namespace tyx
