#include "questionnaire/report_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "machine/program_exit.h"

namespace tyx {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBufferSize = 128;

// The file as it is written: output collects in a 128-byte buffer that goes
// to the file whenever it fills, and the rest at the close.
class BufferedFile {
 public:
  BufferedFile(FileSystem& files, FileHandle handle) : files_(files), handle_(handle) {}

  // The error number, or 0.
  int Put(std::string_view bytes) {
    while (!bytes.empty()) {
      // The buffer is never full here, because a full one is flushed below, so take is at least 1
      // and the loop moves on. With 100 bytes waiting, a line of 60 adds 28, sends 128 to the file
      // and leaves 32.
      const std::size_t take = std::min(bytes.size(), kBufferSize - buffer_.size());
      buffer_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (buffer_.size() == kBufferSize) {
        if (const int error = Flush()) return error;
      }
    }
    return 0;
  }

  // Returns a runtime error number, not an errno value, so callers must not pass it through
  // RuntimeErrorFor again: an already translated number would be taken for some errno.
  int Flush() {
    if (buffer_.empty()) return 0;
    std::size_t written = 0;
    const int error = files_.Write(handle_, buffer_, written);
    // Compared before the buffer is cleared, since afterwards its size is 0 and a short write
    // would not show.
    const bool shortWrite = written < buffer_.size();
    // Cleared after a failure too, so the same bytes are not sent again by a later call.
    buffer_.clear();
    if (error) return RuntimeErrorFor(error);
    // Fewer bytes than asked without an error means the disk is full.
    return shortWrite ? kErrorDiskFull : 0;
  }

 private:
  FileSystem& files_;
  FileHandle handle_;
  std::string buffer_;
};

}  // namespace

int RuntimeErrorFor(int errnoValue) {
  // Several errno values share one runtime error. Call this only with a real error, since 0 would
  // end in the default as a general failure.
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorNoFreeHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case ETXTBSY:
    case EBUSY:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kErrorDiskFull;
    case EROFS:
      return kErrorWriteProtected;
    case ENXIO:
    case ENODEV:
      return kErrorUnknownUnit;
#ifdef ENOMEDIUM
    // ENOMEDIUM and EMEDIUMTYPE are not in POSIX, so a system without them must still compile
    // this.
    case ENOMEDIUM:
      return kErrorDriveNotReady;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return kErrorUnknownMedia;
#endif
    case EIO:
      return kErrorWriteFault;
    default:
      return kErrorGeneralFailure;
  }
}

std::string RuntimeErrorLine(const ReportFailure& failure) {
  char line[48];
  // Error 5 prints as 005 and an offset of 0x2F as 002F. snprintf cuts the text at the size of
  // line instead of running past it.
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", failure.error, failure.segment,
                failure.offset);
  return line;
}

std::optional<ReportFailure> SaveReport(FileSystem& files, const ApplicationRecord& record) {
  const std::string name = kReportFileName;
  const auto failAt = [](int error, std::uint16_t offset) { return ReportFailure{error, kReportSegment, offset}; };

  // What opening the report for writing would refuse is refused here, before
  // anything is written, since a replacement would get past it: a read-only
  // report, a folder or device of that name, a read-only folder, and a link
  // that cannot be followed.
  EntryState old;
  if (const int error = files.Inspect(name, old)) return failAt(RuntimeErrorFor(error), kAtCheck);
  // With no report there yet, only the link and the folder count; the file's own kind and
  // permission are looked at when it exists.
  const bool refused = old.unusableLink || !old.folderWritable || (old.exists && (!old.isPlainFile || !old.writable));
  if (refused) return failAt(kErrorAccessDenied, kAtCheck);

  FileHandle handle = -1;
  // No new file is open if this fails, so there is nothing to abandon.
  if (const int error = files.CreateReplacement(name, handle)) return failAt(RuntimeErrorFor(error), kAtOpen);
  // From here until Replace has succeeded, each failure has to go through this, or the handle
  // would stay open. The result of Close is ignored so that the first error is the one reported.
  const auto abandon = [&](int error, std::uint16_t offset) {
    files.Close(handle);  // drops the new file
    return failAt(error, offset);
  };

  BufferedFile file(files, handle);
  const std::vector<std::string> lines = ReportLines(record);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The location belongs to the line being added when the buffer filled, though the failed 128
    // bytes may have begun in earlier lines. Lines count from 1, hence the + 1.
    if (const int error = file.Put(lines[i])) return abandon(error, LineLocation(static_cast<int>(i) + 1));
  }
  // Up to 127 bytes can still wait in the buffer, and they must be in the file before Sync.
  if (const int error = file.Flush()) return abandon(error, kAtFlush);
  // Comes before Replace: otherwise a crash could leave the report's name on a file whose contents
  // had not reached the disk.
  if (const int error = files.Sync(handle)) return abandon(RuntimeErrorFor(error), kAtSync);
  if (const int error = files.Replace(handle)) return abandon(RuntimeErrorFor(error), kAtRename);
  // Uses failAt, because abandon would close the same handle a second time. The new report already
  // stands under its name at this point.
  if (const int error = files.Close(handle)) return failAt(RuntimeErrorFor(error), kAtClose);
  return std::nullopt;
}

void WriteReport(Console& console, FileSystem& files, StandardOutput& output, const ApplicationRecord& record) {
  const std::optional<ReportFailure> failure = SaveReport(files, record);
  // Returning at all tells the caller that the report was saved; each failure ends the program
  // below.
  if (!failure) return;
  const std::string line = RuntimeErrorLine(*failure);
  // EndWithLine has to end the program itself; if it returned, the line would go to standard
  // output as well.
  if (output.OnConsole()) console.EndWithLine(failure->error, line);
  output.Write(line + std::string(kLineEnd));
  // The host copies the last line to standard error, unless it shows there already.
  throw ProgramExit{failure->error, output.SameAsStandardError() ? std::string() : line};
}

}  // namespace tyx
