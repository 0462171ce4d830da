#include "hosts/door/door_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "host_shared/posix/byte_stream.h"
#include "host_shared/posix/posix_file_system.h"
#include "host_shared/posix/same_file.h"
#include "hosts/door/application_folders.h"
#include "hosts/door/caller_file_system.h"
#include "hosts/door/caller_folder.h"
#include "hosts/door/door_host.h"
#include "hosts/door/drop_file.h"
#include "hosts/door/telnet_line.h"
#include "machine/escaped_text.h"

namespace tyx {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxDropFileSize = 64 * 1024;

constexpr std::string_view kNeedsAnsi =
    "\r\nSorry: this program needs a terminal with ANSI colours and cursor moves\r\n"
    "(code page 437, 80 columns). Please switch your terminal to ANSI and\r\n"
    "come back.\r\n\r\n";

// A reason the door cannot start; the message names what is wrong.
class DoorRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ErrnoText(int error) { return std::strerror(error); }

// The drop file at `path`, or in the folder `path`, by its name in either case.
fs::path LocateDropFile(const std::string& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) {
    if (!fs::exists(path, error)) throw DoorRefused("the drop file " + QuotedText(path) + " does not exist");
    if (!DropFileFormatOf(fs::path(path).filename().string())) {
      throw DoorRefused("the drop file " + QuotedText(path) + " is named neither door32.sys nor DOOR.SYS (in either case)");
    }
    return path;
  }
  std::optional<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
    const auto format = DropFileFormatOf(entry.path().filename().string());
    // door32.sys tells more (the socket, the alias), so it wins.
    if (format == DropFileFormat::Door32Sys) return entry.path();
    if (format == DropFileFormat::DoorSys) found = entry.path();
  }
  if (!found) throw DoorRefused("the folder " + QuotedText(path) + " holds no door32.sys or DOOR.SYS");
  return *found;
}

DropFile ReadDropFile(const std::string& path) {
  const fs::path file = LocateDropFile(path);
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) throw DoorRefused("cannot read the drop file " + QuotedText(file.string()) + ": " + error.message());
  if (size > kMaxDropFileSize) throw DoorRefused("the drop file " + QuotedText(file.string()) + " is too large to be one");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw DoorRefused("cannot read the drop file " + QuotedText(file.string()));
  return ParseDropFile(*DropFileFormatOf(file.filename().string()), text.str(), file.string());
}

bool IsSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Tells the caller, as plain text, that the door needs ANSI.
void TellNoAnsi(int fd) {
  ByteStream line(fd, fd);
  line.Write(kNeedsAnsi, ByteStream::Clock::now() + std::chrono::seconds(2));
}

// Whether standard error is somewhere else than the caller's screen.
bool StandardErrorIsApart(int callerFd) { return !SameFile(STDERR_FILENO, callerFd); }

}  // namespace

DoorParts StartDoor(const DoorSettings& settings) {
  DoorHostSettings host;
  std::optional<DropFile> drop;
  int reportsFolder = -1;
  try {
    if (settings.dropFile) drop = ReadDropFile(*settings.dropFile);
    if (drop && drop->line == CallerLine::Socket) {
      if (!IsSocket(drop->socket)) {
        throw DoorRefused(SocketHandleRefusal(*drop, "is not an open socket of this process"));
      }
      host.inputFd = host.outputFd = drop->socket;
      host.line = DoorLine::BoardSocket;
    }
    if (drop && drop->line == CallerLine::Serial) {
      if (!isatty(drop->socket)) {
        throw DoorRefused(SocketHandleRefusal(*drop, "is not an open terminal device of this process"));
      }
      host.inputFd = host.outputFd = drop->socket;
    }
    if (!drop && IsTcpConnection(STDIN_FILENO)) {
      // A telnet port's caller (systemd's Accept=yes, inetd): nobody has
      // negotiated the session, so the door does.
      host.inputFd = host.outputFd = STDIN_FILENO;
      host.line = DoorLine::TelnetServer;
    }
    host.charset = settings.charset;
    if (!settings.programName.empty()) host.logName = settings.programName;
    if (drop && !drop->ansi) {
      TellNoAnsi(host.outputFd);
      // The caller has read why; a copy for the sysop's log, when it is apart.
      if (!StandardErrorIsApart(host.outputFd)) throw HostUnavailable("");
      throw DoorRefused(drop->noAnsiSource + ": the caller's terminal has no ANSI; they were told the program needs it");
    }
    if (drop || settings.reports) {
      const std::string folder = settings.reports.value_or(".");
      reportsFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (reportsFolder < 0) throw DoorRefused("cannot open the reports folder " + QuotedText(folder) + ": " + ErrnoText(errno));
    }
    if (drop) {
      host.screenRows = drop->screenRows;
      host.limits.timeLeftMs = drop->secondsLeft * 1000;
      host.logName += ": node " + std::to_string(drop->node);
    }
    if (settings.idleMinutes > 0) host.limits.idleLimitMs = std::llround(settings.idleMinutes * 60 * 1000);
  } catch (const DoorRefused& error) {
    if (reportsFolder >= 0) close(reportsFolder);
    throw HostUnavailable(error.what());
  } catch (const HostUnavailable&) {
    if (reportsFolder >= 0) close(reportsFolder);
    throw;
  } catch (const std::runtime_error& error) {
    if (reportsFolder >= 0) close(reportsFolder);
    throw HostUnavailable(error.what());
  }

  DoorParts parts;
  if (drop) {
    parts.files = std::make_unique<CallerFileSystem>(reportsFolder, CallerFolderName(drop->alias, drop->realName));
  } else if (reportsFolder >= 0) {
    parts.files = std::make_unique<ApplicationFileSystem>(reportsFolder, settings.folderLabel);
  } else {
    parts.files = std::make_unique<PosixFileSystem>();
  }
  parts.host = CreateDoorHost(host);
  return parts;
}

}  // namespace tyx
