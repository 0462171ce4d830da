// Any bytes read as a ZIP archive: bounded, never a crash; a report found
// in it is read exactly or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "inbox/collect/zip_reader.h"
#include "questionnaire/report_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tyx::inbox::ZipReading reading = tyx::inbox::ReadZip(bytes);
  if (reading.entries.size() + reading.reports.size() > tyx::inbox::kMostZipEntries) std::abort();
  for (const tyx::inbox::ZipReport& report : reading.reports) {
    if (!tyx::inbox::IsReportName(report.entry)) std::abort();
    const tyx::inbox::Recognition& recognition = report.recognition;
    if (recognition.record.has_value() == !recognition.reason.empty()) std::abort();
    if (recognition.record && !tyx::ReadReport(tyx::FormatReport(*recognition.record)).record) std::abort();
  }
  return 0;
}
