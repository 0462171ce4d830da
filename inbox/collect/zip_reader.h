#pragma once
// A ZIP archive's reports and the rest of its entries, read with libarchive
// and never extracted: an entry named apply.nfo (in any letter case, in any
// folder of the archive) is read as a report, at most a report's length of
// it; every other entry is listed by name and size and not decompressed at
// all. So a ZIP bomb, a huge member or a name that climbs out of the archive
// ("../../x") costs nothing and harms nothing; each is named.
#include <string>
#include <string_view>
#include <vector>

#include "inbox/applications.h"
#include "inbox/report_recognition.h"

namespace tyx::inbox {

// At most this many entries are looked at; a larger archive says so.
inline constexpr std::size_t kMostZipEntries = 10000;

struct ZipReport {
  std::string entry;  // its name in the archive
  UnixSeconds time = 0;
  Recognition recognition;
};

struct ZipReading {
  std::vector<ZipReport> reports;
  std::vector<ContainedEntry> entries;  // every other entry
  // What the archive cannot give: it is no ZIP, damaged, cut short (the
  // entries read before it are kept). Empty when it was read to its end.
  std::string problem;
  // What was bounded or is odd: more entries than looked at, a name that
  // climbs out of the archive.
  std::vector<std::string> warnings;
};

// The archive in memory (an attachment; the fuzz target).
ZipReading ReadZip(std::string_view bytes);

// The archive in a file, read from the file as needed.
ZipReading ReadZipFile(const std::string& path);

// Whether an entry's or a file's name is the report's, in any letter case,
// in any folder.
bool IsReportName(std::string_view name);

}  // namespace tyx::inbox
