/*
 * Lists a ZIP's entries and reads those with the report's name, without writing files. ReadZip and
 * ReadZipFile differ only in how they open the archive: each passes Read a function that may be
 * called twice, since Read tries a seekable reader and then a streaming one, both new. ReadEntries
 * goes through the headers in order and fetches data only for a report. Failures end up in
 * ZipReading::problem or, for one entry, in its Recognition.
 */
#include "inbox/collect/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

#include "machine/escaped_text.h"
#include "questionnaire/report_format.h"

namespace tyx::inbox {

namespace {

using ArchivePointer = std::unique_ptr<archive, int (*)(archive*)>;

std::string ArchiveError(archive* reader) {
  const char* why = archive_error_string(reader);
  return why ? EscapedText(why) : std::string("unknown error");
}

// A name that leaves the folder it is unpacked into: absolute, a drive,
// or a ".." step.
bool ClimbsOut(std::string_view name) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t start = 0;
  // Takes the name step by step, with either slash as separator: "a/../b" gives "a" and then "..",
  // which matches, while "a..b" is one step and does not.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Up to a report's length and one byte more, so a longer entry is told.
std::string ReadReportEntry(archive* reader, std::string& problem) {
  std::string bytes;
  char buffer[kMostReportBytes + 1];
  while (bytes.size() <= kMostReportBytes) {
    // Asks only for the room left, so the total stops at kMostReportBytes + 1, and the loop
    // condition keeps the request at one byte or more.
    const la_ssize_t got = archive_read_data(reader, buffer, sizeof buffer - bytes.size());
    if (got < 0) {
      problem = ArchiveError(reader);
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Every entry from an opened reader.
ZipReading ReadEntries(archive* reader) {
  ZipReading reading;
  archive_entry* entry = nullptr;
  std::size_t looked = 0;
  for (;;) {
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) break;
    // libarchive's codes fall as they get worse, so an entry that came with a mere warning is
    // still used; anything lower ends the reading and keeps the entries before it.
    if (status < ARCHIVE_WARN) {
      reading.problem = "the archive cannot be read further: " + ArchiveError(reader);
      break;
    }
    if (++looked > kMostZipEntries) {
      reading.warnings.push_back("the archive has more than " + std::to_string(kMostZipEntries) +
                                 " entries: only the first " + std::to_string(kMostZipEntries) + " were looked at");
      break;
    }
    const char* raw = archive_entry_pathname(entry);
    // The first call gives null when the name cannot be put in the locale's character set; the
    // UTF-8 form may still exist.
    if (!raw) raw = archive_entry_pathname_utf8(entry);
    const std::string name = raw ? raw : "";
    // Such an entry is only warned about: it is still read or listed below, since its name is not
    // used as a path.
    if (ClimbsOut(name)) {
      reading.warnings.push_back("the entry " + QuotedText(name) +
                                 " names a place outside the archive's folder; nothing is ever unpacked");
    }
    // -1 marks a size the archive does not state.
    const std::int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    // Only a regular file is read as a report; a link with that name is merely listed.
    if (archive_entry_filetype(entry) == AE_IFREG && IsReportName(name)) {
      std::string problem;
      const std::string bytes = ReadReportEntry(reader, problem);
      ZipReport report{name, archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0, {}};
      // After a read error the bytes already fetched are dropped, so a partial report is not
      // judged as a whole one.
      if (!problem.empty()) {
        report.recognition.reason = "its entry cannot be read: " + problem;
        report.recognition.damaged = true;
      } else {
        report.recognition = RecogniseReport(bytes);
      }
      reading.reports.push_back(std::move(report));
      continue;
    }
    if (archive_entry_filetype(entry) != AE_IFDIR) reading.entries.push_back({name, size});
  }
  return reading;
}

// Reads with the central directory (the archive's own list, with every
// entry's size); a ZIP without one (cut short) is read from the front.
ZipReading Read(const std::function<int(archive*)>& open) {
  for (const bool seekable : {true, false}) {
    ArchivePointer reader(archive_read_new(), archive_read_free);
    if (seekable) {
      archive_read_support_format_zip_seekable(reader.get());
    } else {
      archive_read_support_format_zip_streamable(reader.get());
    }
    if (open(reader.get()) != ARCHIVE_OK) {
      if (!seekable) return {{}, {}, "it is not a ZIP archive that can be read: " + ArchiveError(reader.get()), {}};
      continue;
    }
    ZipReading reading = ReadEntries(reader.get());
    // Retries from the front only when the central directory yielded nothing but a problem. An
    // archive that is simply empty has no problem and is accepted.
    if (seekable && reading.reports.empty() && reading.entries.empty() && !reading.problem.empty()) continue;
    return reading;
  }
  return {};
}

}  // namespace

bool IsReportName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::string_view report = kReportFileName;
  return base.size() == report.size() && std::equal(base.begin(), base.end(), report.begin(), [](char a, char b) {
           // Only the entry's letters are lowered, so kReportFileName itself has to be in lower
           // case for a match.
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

ZipReading ReadZip(std::string_view bytes) {
  return Read([bytes](archive* reader) { return archive_read_open_memory(reader, bytes.data(), bytes.size()); });
}

ZipReading ReadZipFile(const std::string& path) {
  return Read([&path](archive* reader) { return archive_read_open_filename(reader, path.c_str(), 65536); });
}

}  // namespace tyx::inbox
