/*
 * Turns the door's settings into the two parts a session runs on, a host on the caller's line and
 * a file system for the reports. StartDoor opens the log, finds the line, takes an rlogin start if
 * one is due and opens the reports folder, filling a DoorHostSettings as it goes. The helpers
 * signal trouble by throwing, and the catch blocks turn that into Refuse, which ends in
 * HostUnavailable. Once the parts exist, a string shared between the file system's callback and
 * the host carries the last report's path to the session's closing log line.
 */
#include "hosts/door/door_start.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "host_shared/posix/byte_stream.h"
#include "host_shared/posix/posix_file_system.h"
#include "hosts/door/application_folders.h"
#include "hosts/door/caller_file_system.h"
#include "hosts/door/caller_folder.h"
#include "hosts/door/door_host.h"
#include "hosts/door/drop_file.h"
#include "hosts/door/rlogin.h"
#include "hosts/door/socket_line.h"
#include "hosts/door/sysop_log.h"
#include "machine/escaped_text.h"
#include "machine/placed_files.h"

namespace tyx {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The whole file is read into memory, so its size is checked first: 65536 bytes still pass, one
// more is refused.
constexpr std::uintmax_t kMaxDropFileSize = 64 * 1024;
// How long a board's port may take to answer, and a client its rlogin start.
constexpr auto kConnectTime = 10s;
constexpr auto kRloginStartTime = 10s;

constexpr std::string_view kNeedsAnsi =
    "\r\nSorry: this program needs a terminal with ANSI colours and cursor moves\r\n"
    "(code page 437, 80 columns). Please switch your terminal to ANSI and\r\n"
    "come back.\r\n\r\n";

// A reason the door cannot start: what() for the sysop, `callerText` for
// the caller.
class DoorRefused : public std::runtime_error {
 public:
  // The default text keeps the technical reason away from the caller; a refusal the caller can put
  // right themselves passes its own words.
  explicit DoorRefused(const std::string& why, std::string callerText = std::string("\r\n") + kNotSetUpText + "\r\n")
      : std::runtime_error(why), callerText(std::move(callerText)) {}
  std::string callerText;
};

std::string ErrnoText(int error) { return std::strerror(error); }

// The drop file at `path`, or in the folder `path`, by its name in either case.
fs::path LocateDropFile(const std::string& path) {
  // With an error code these calls do not throw; a path that cannot be looked up counts as no
  // directory and goes on to the existence test.
  std::error_code error;
  if (!fs::is_directory(path, error)) {
    if (!fs::exists(path, error)) throw DoorRefused("the drop file " + QuotedText(path) + " does not exist");
    // The format is known by the file's name alone, so a file under another name is refused even
    // if its content would fit.
    if (!DropFileFormatOf(fs::path(path).filename().string())) {
      throw DoorRefused("the drop file " + QuotedText(path) + " is named neither door32.sys nor DOOR.SYS (in either case)");
    }
    return path;
  }
  // Directory entries come in no set order, so DOOR.SYS is only remembered until the loop ends,
  // while door32.sys is returned at once.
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

// `lineElsewhere` tells the parser that the caller's line is already known from the board's port,
// so it does not come from the file.
DropFile ReadDropFile(const std::string& path, bool lineElsewhere) {
  const fs::path file = LocateDropFile(path);
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) throw DoorRefused("cannot read the drop file " + QuotedText(file.string()) + ": " + error.message());
  if (size > kMaxDropFileSize) throw DoorRefused("the drop file " + QuotedText(file.string()) + " is too large to be one");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw DoorRefused("cannot read the drop file " + QuotedText(file.string()));
  // The format can be dereferenced untested, because LocateDropFile returns only paths whose names
  // have one.
  return ParseDropFile(*DropFileFormatOf(file.filename().string()), text.str(), file.string(), lineElsewhere);
}

// False for a closed descriptor too, since fstat fails on it. That matters for numbers read from a
// drop file, which may mean nothing in this process.
bool IsSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Tells the caller, as plain text, on their line.
void Tell(int fd, std::string_view text) {
  // The deadline keeps a line that takes no bytes from holding up the door's exit for more than
  // about two seconds.
  ByteStream line(fd, fd);
  line.Write(text, ByteStream::Clock::now() + 2s);
}

// Connects to the line a board offers on a port of this machine.
int ConnectToBoard(const BoardPort& board) {
  // The storage is large enough for either family, and both pointers look at the same bytes. The
  // host must be a numeric address, as inet_pton looks up no names; `length` stays 0 when neither
  // family can read it.
  sockaddr_storage address{};
  socklen_t length = 0;
  auto* in = reinterpret_cast<sockaddr_in*>(&address);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, board.host.c_str(), &in->sin_addr) == 1) {
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<std::uint16_t>(board.port));
    length = sizeof *in;
  } else if (inet_pton(AF_INET6, board.host.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<std::uint16_t>(board.port));
    length = sizeof *in6;
  }
  const std::string where = "the board's port " + board.host + " " + std::to_string(board.port);
  // No socket is made for an unreadable address, and the message then names an unsupported family
  // instead of a stale errno. The socket starts non-blocking so that the wait for the connection
  // can be bounded.
  const int fd = length ? socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
  if (fd < 0) throw DoorRefused("cannot connect to " + where + ": " + ErrnoText(length ? errno : EAFNOSUPPORT));
  int error = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd ready{fd, POLLOUT, 0};
      const int polled = poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kConnectTime).count()));
      socklen_t size = sizeof error;
      // A writable socket only means that the attempt is over; SO_ERROR tells whether it worked,
      // with 0 for success. A poll that ran out or failed is reported as a timeout.
      error = polled <= 0 ? ETIMEDOUT : (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno);
    }
  }
  if (error != 0) {
    close(fd);
    throw DoorRefused("cannot connect to " + where + ": " + ErrnoText(error));
  }
  // Non-blocking mode was for the connect alone; the other flags are kept.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Where a caller whose drop file could not be used may be told: the line
// the file named, when it got that far and it is one; else a board's
// standard output, when it could be a caller's line.
std::optional<int> CallerOfFaultyDropFile(const DropFileError& error) {
  if (error.line == CallerLine::StandardIo) return STDOUT_FILENO;
  // A handle from the file is written to only if it is open and of the kind the file claims.
  if (error.line == CallerLine::Socket && error.handle >= 0 && IsSocket(error.handle)) return error.handle;
  if (error.line == CallerLine::Serial && error.handle >= 0 && isatty(error.handle)) return error.handle;
  // Standard output that is a file or a pipe is no caller, so nothing is written there and only
  // the sysop hears of it.
  if (isatty(STDOUT_FILENO) || IsSocket(STDOUT_FILENO)) return STDOUT_FILENO;
  return std::nullopt;
}

// Tells the caller (when there is a line to them) and the sysop (in the
// log), and ends the start: the program exits 64.
[[noreturn]] void Refuse(const std::string& why, std::string_view callerText, std::optional<int> caller, int logFd,
                         const std::string& name) {
  if (caller) Tell(*caller, callerText);
  // The log is given the caller's descriptor, or -1 for none, so that it can tell whether standard
  // error is the caller's own line.
  SysopLog(logFd, caller.value_or(-1), name).Write(why);
  throw HostUnavailable("");
}

const char* ProtocolName(DoorProtocol protocol) {
  switch (protocol) {
    case DoorProtocol::Telnet:
      return "telnet";
    case DoorProtocol::Rlogin:
      return "rlogin";
    case DoorProtocol::Raw:
      return "raw";
  }
  return "";
}

}  // namespace

// Everything that can be refused for its setup happens in the first try block. The file system and
// the host are put together after it, from settings already checked.
DoorParts StartDoor(const DoorSettings& settings) {
  DoorHostSettings host;
  std::optional<DropFile> drop;
  std::optional<RloginStart> rlogin;
  int logFd = -1;
  int reportsFolder = -1;
  int connected = -1;  // the socket to the board's port
  std::optional<int> caller;  // the caller's line, once known
  // How the sysop's lines name the door, with the board's node once known.
  std::string name = settings.programName.empty() ? "tyx-apply" : settings.programName;
  // The default is kept apart from settings.protocol, which must still show further down whether a
  // protocol was asked for at all.
  const DoorProtocol protocol = settings.protocol.value_or(DoorProtocol::Telnet);
  // Closes only what this function opened, never a descriptor inherited from the board. The log
  // stays open, as Refuse still has to write to it.
  const auto cleanUp = [&] {
    if (reportsFolder >= 0) close(reportsFolder);
    if (connected >= 0) close(connected);
  };
  try {
    if (settings.log) {
      // Opened before everything else, so that later refusals can be logged. Appending lets doors
      // on several nodes write to one file without overwriting each other's lines.
      logFd = open(settings.log->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
      if (logFd < 0) {
        throw DoorRefused("cannot open the log file " + QuotedText(*settings.log) + ": " + ErrnoText(errno));
      }
    }
    if (settings.connect) {
      connected = ConnectToBoard(*settings.connect);
      caller = connected;
    }
    if (settings.dropFile) drop = ReadDropFile(*settings.dropFile, connected >= 0);
    // From here on log lines begin like "tyx-apply: node 3"; a drop file that fails to parse is
    // logged under the bare name.
    if (drop) name += ": node " + std::to_string(drop->node);

    // The caller's line: a socket (the board's port, the drop file's, a
    // connection of the door's own), a serial port, or standard input and output.
    int lineSocket = -1;
    bool ownConnection = false;
    // The order decides which line wins: a board's port goes before the drop file's own line, and
    // standard input is tested for a connection only when there is no drop file.
    if (connected >= 0) {
      lineSocket = connected;
      host.lineName = "the board's port " + settings.connect->host + " " + std::to_string(settings.connect->port);
    } else if (drop && drop->line == CallerLine::Socket) {
      if (!IsSocket(drop->socket)) {
        throw DoorRefused(SocketHandleRefusal(*drop, "is not an open socket of this process"));
      }
      lineSocket = drop->socket;
      host.lineName = "the board's socket";
    } else if (drop && drop->line == CallerLine::Serial) {
      if (!isatty(drop->socket)) {
        throw DoorRefused(SocketHandleRefusal(*drop, "is not an open terminal device of this process"));
      }
      host.inputFd = host.outputFd = drop->socket;
      // Set only after the check, so a refusal never writes to a number that is not an open
      // terminal.
      caller = drop->socket;
      host.lineName = "a serial port";
    } else if (!drop && IsTcpConnection(STDIN_FILENO)) {
      // A port's caller (systemd's Accept=yes, inetd).
      lineSocket = STDIN_FILENO;
      ownConnection = true;
      host.lineName = "a connection of its own";
    } else if (drop) {
      caller = STDOUT_FILENO;  // the board runs the door on standard input and output
    }
    if (lineSocket >= 0) {
      caller = lineSocket;
      // A socket carries both directions, so one descriptor serves as input and output. The line's
      // name gains the protocol, as in "the board's socket (telnet)".
      host.inputFd = host.outputFd = lineSocket;
      host.lineName += std::string(" (") + ProtocolName(protocol) + ")";
      switch (protocol) {
        case DoorProtocol::Telnet:
          // Nobody has negotiated a connection of the door's own: it does.
          host.line = ownConnection ? DoorLine::TelnetServer : DoorLine::BoardSocket;
          break;
        case DoorProtocol::Raw:
          host.line = DoorLine::RawSocket;
          break;
        case DoorProtocol::Rlogin:
          // The start must be taken off the socket before the host reads it, or its bytes would
          // arrive as keys. No telnet follows that could name the terminal, so its type is handed
          // on in the settings.
          rlogin = TakeRloginStart(lineSocket, Clock::now() + kRloginStartTime);
          host.line = DoorLine::RawSocket;
          host.terminalType = rlogin->terminalType;
          break;
      }
    } else if (settings.protocol) {
      // An explicit protocol on a line that is no socket is refused, so a wrong setup shows at
      // once instead of the option being ignored.
      throw DoorRefused(std::string("--protocol=") + ProtocolName(protocol) +
                        " is for a socket line (door32.sys comm type 2, --connect, or a TCP connection as standard "
                        "input); this door's line is " + host.lineName);
    }
    host.charset = settings.charset;
    if (drop && !drop->ansi) {
      throw DoorRefused(drop->noAnsiSource + ": the caller's terminal has no ANSI; they were told the program needs it",
                        std::string(kNeedsAnsi));
    }
    // Opened now so that a missing folder stops the start, before the caller has filled in
    // anything. With no drop file, rlogin start or reports setting the descriptor stays -1, which
    // selects the plain file system below.
    if (drop || rlogin || settings.reports) {
      const std::string folder = settings.reports.value_or(".");
      reportsFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (reportsFolder < 0) {
        throw DoorRefused("cannot open the reports folder " + QuotedText(folder) + ": " + ErrnoText(errno));
      }
    }
    if (drop) {
      host.screenRows = drop->screenRows;
      host.limits.timeLeftMs = drop->secondsLeft * 1000;
    }
    // Fractions count: 0.5 minutes gives 30000 ms and the default 5 gives 300000. Zero or less
    // sets no limit.
    if (settings.idleMinutes > 0) host.limits.idleLimitMs = std::llround(settings.idleMinutes * 60 * 1000);
  } catch (const DoorRefused& error) {
    cleanUp();
    // DoorRefused must be caught ahead of std::runtime_error, its base, or its own text for the
    // caller would be lost.
    Refuse(error.what(), error.callerText, caller, logFd, name);
  } catch (const DropFileError& error) {
    cleanUp();
    // A line found before the file failed to parse is preferred; only without one is it worked out
    // from what the parser had read.
    Refuse(error.what(), std::string("\r\n") + kNotSetUpText + "\r\n", caller ? caller : CallerOfFaultyDropFile(error),
           logFd, name);
  } catch (const std::runtime_error& error) {
    cleanUp();
    Refuse(error.what(), std::string("\r\n") + kNotSetUpText + "\r\n", caller, logFd, name);
  }

  // The report's file system, noting where each report lands for the log.
  const std::string folder = settings.reports.value_or(".");
  std::unique_ptr<FileSystem> files;
  std::function<std::string(const std::string& file)> place;  // where a file put in place stands, for the log
  const std::string alias = drop ? drop->alias : rlogin ? rlogin->serverUser : std::string();
  if (drop || rlogin) {
    // An rlogin start brings no real name, so a blank user name there leads to the folder for
    // unnamed callers. "Night Owl" becomes "Night+Owl", and a report then stands at
    // "./Night+Owl/apply.nfo" when no reports folder is set.
    const std::string callerFolder = CallerFolderName(alias, drop ? drop->realName : "");
    auto callers = std::make_unique<CallerFileSystem>(reportsFolder, callerFolder);
    place = [folder, callerFolder](const std::string& file) {
      return folder + "/" + callerFolder + "/" + file;
    };
    files = std::move(callers);
  } else if (reportsFolder >= 0) {
    auto applications = std::make_unique<ApplicationFileSystem>(reportsFolder, settings.folderLabel);
    // The plain pointer stays good after the move below, which hands over ownership but leaves the
    // object where it is. The folder is asked for when a file is placed, since each application
    // may get another one.
    place = [folder, applications = applications.get()](const std::string& file) {
      return folder + "/" + applications->LastFolder() + "/" + file;
    };
    files = std::move(applications);
  } else {
    std::error_code error;
    const std::string here = fs::current_path(error).string();
    // The directory is looked up once, at the start; if that fails the path is given relative to
    // ".".
    place = [here](const std::string& file) { return (here.empty() ? std::string(".") : here) + "/" + file; };
    files = std::make_unique<PosixFileSystem>();
  }
  // Shared by the callback that fills it and the host that reads it at the end. It stays empty
  // until a file is placed, and a later file replaces the earlier path.
  auto lastReport = std::make_shared<std::string>();
  auto notes = std::make_unique<PlacedFiles>(std::move(files), [lastReport, place](const std::string& file) {
    *lastReport = place(file);
  });
  host.report = lastReport;

  host.log = std::make_shared<SysopLog>(logFd, caller.value_or(-1), name);
  // A plain line has no peer to ask for an address, so -1 is passed in place of a descriptor.
  host.callerAddress = CallerAddress(host.line == DoorLine::Plain ? -1 : host.outputFd);
  if (!alias.empty()) host.callerDetails = "alias " + QuotedText(alias);
  if (rlogin && rlogin->speed > 0) {
    host.callerDetails += (host.callerDetails.empty() ? "" : ", ") + std::to_string(rlogin->speed) + " baud";
  }
  DoorParts parts;
  try {
    parts.host = CreateDoorHost(host);
  } catch (const HostUnavailable& error) {
    // The reason goes to the log here, and the exception sent on is empty so that it is not
    // reported twice.
    host.log->Write(error.what());
    if (connected >= 0) close(connected);
    throw HostUnavailable("");
  }
  parts.files = std::move(notes);
  return parts;
}

}  // namespace tyx
