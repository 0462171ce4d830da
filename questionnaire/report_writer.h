#pragma once
// The report "apply.nfo" (its format: questionnaire/report_format.h) written
// to its file. It is replaced as a whole: written to a new file out of
// sight, synced and put in place of the old one in one step, so a failure or
// a crash before that leaves the previous report as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/console.h"
#include "machine/file_system.h"
#include "machine/standard_output.h"
#include "questionnaire/application_record.h"
#include "questionnaire/report_format.h"

namespace tyx {

// The runtime error numbers a failed report can end the program with.
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorNoFreeHandle = 4;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorInvalidHandle = 6;
inline constexpr int kErrorDiskFull = 101;
inline constexpr int kErrorWriteProtected = 150;  // device errors: 150 + device code 0 to 12
inline constexpr int kErrorUnknownUnit = 151;
inline constexpr int kErrorDriveNotReady = 152;
inline constexpr int kErrorUnknownMedia = 157;
inline constexpr int kErrorWriteFault = 160;
inline constexpr int kErrorGeneralFailure = 162;

// Where a failure happened, printed as SSSS:OOOO (see docs/report-errors.md).
inline constexpr std::uint16_t kReportSegment = 0x0001;
inline constexpr std::uint16_t kAtCheck = 0x0010;       // the look at the old report and its folder
inline constexpr std::uint16_t kAtOpen = 0x0020;        // creating the new file
inline constexpr std::uint16_t kAtLine = 0x0100;        // + line 1 to 22 in decimal digits: 0101 .. 0122
inline constexpr std::uint16_t kAtFlush = 0x0200;       // the rest of the buffer, at the close
inline constexpr std::uint16_t kAtSync = 0x0210;
inline constexpr std::uint16_t kAtClose = 0x0220;   // the last step, after the rename
inline constexpr std::uint16_t kAtRename = 0x0230;  // putting the new file in place

// Line k's location: 0x0100 plus k written in decimal digits, so line 17
// reads 0117.
constexpr std::uint16_t LineLocation(int line) {
  return static_cast<std::uint16_t>(kAtLine + (line / 10) * 16 + line % 10);
}

struct ReportFailure {
  int error = 0;
  std::uint16_t segment = kReportSegment;
  std::uint16_t offset = 0;
  bool operator==(const ReportFailure&) const = default;
};

// The runtime error number of a host errno value.
int RuntimeErrorFor(int errnoValue);

// "Runtime error NNN at SSSS:OOOO." (without its line end).
std::string RuntimeErrorLine(const ReportFailure& failure);

// Replaces the report, through a 128-byte buffer. On failure the new file is
// dropped, the old report is untouched (unless only the last step, the
// close, failed: then the new report is already in place), and the failure
// is returned.
std::optional<ReportFailure> SaveReport(FileSystem& files, const ApplicationRecord& record);

// SaveReport, and on failure the runtime error line - on the console when
// it is where standard output shows, else on standard output - and the end
// of the program with the error number.
void WriteReport(Console& console, FileSystem& files, StandardOutput& output, const ApplicationRecord& record);

}  // namespace tyx
