// Any bytes read as a report: a record comes back only when writing it gives
// the very bytes read, and a refusal always names its line and reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "questionnaire/report_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tyx::ReportReading reading = tyx::ReadReport(bytes);
  if (reading.record) {
    if (tyx::FormatReport(*reading.record) != bytes) std::abort();
    if (!reading.reason.empty() || reading.line != 0) std::abort();
  } else if (reading.reason.empty() || reading.line < 1 || reading.line > tyx::kReportLineCount) {
    std::abort();
  }
  return 0;
}
