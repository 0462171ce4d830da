/*
 * Labels a report by parsing its bytes back into a record.
 */
#include "app/report_label.h"

#include "questionnaire/report_format.h"

namespace tyx {

std::string ReportFolderLabel(const std::string& fileName, std::string_view bytes) {
  // Checked first, so other files are never parsed.
  if (fileName != kReportFileName) return {};
  const ReportReading reading = ReadReport(bytes);
  return reading.record ? reading.record->handle : std::string();
}

}  // namespace tyx
