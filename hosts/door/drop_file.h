#pragma once
// The drop file a board writes for a door: who the caller is, how the door
// reaches them and how long they may stay. Two formats, told apart by the
// file's name in either case:
//
//   door32.sys  line 1 comm type (0 standard input and output, 1 serial,
//               2 socket), 2 the serial port's or socket's descriptor, 6 real name, 7 alias,
//               9 minutes left, 10 emulation (0 plain text, 1 ANSI and up),
//               11 node
//   DOOR.SYS    line 1 port (COM0: and up), 10 user name, 18 seconds left,
//               19 minutes left, 20 GR (ANSI) or NG (none), 21 screen
//               length, 36 alias (not in the short form)
//
// Plain logic on the file's text. Boards write odd values: a number beyond
// its range is clamped; a line that must be a number and is not, a missing
// line or a descriptor that cannot be one is refused with a message that
// names the file and the line.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tyx {

enum class DropFileFormat { Door32Sys, DoorSys };

// How the door reaches its caller.
enum class CallerLine {
  StandardIo,  // the board runs the door on a pseudo-terminal or pipes
  Socket,      // an inherited telnet socket: the door speaks telnet itself
  Serial,      // an inherited serial port (a terminal device): bytes as they are
};

inline constexpr std::int64_t kMaxSecondsLeft = 24 * 60 * 60;
inline constexpr int kMaxScreenRows = 255;

struct DropFile {
  DropFileFormat format = DropFileFormat::Door32Sys;
  CallerLine line = CallerLine::StandardIo;
  int socket = -1;          // the descriptor, for CallerLine::Socket and Serial
  std::string socketSource;  // where the handle is written ("PATH line 2")
  std::string socketText;    // the handle as the file writes it, for messages
  std::string realName;     // code page 437, as the board wrote it (trimmed)
  std::string alias;        // likewise; may be empty
  std::int64_t secondsLeft = 0;
  bool ansi = true;
  std::string noAnsiSource;  // where the file says there is no ANSI ("door32.sys line 10")
  std::optional<int> screenRows;  // when the file gives the screen's length
  int node = 0;
};

// "the socket handle" or "the serial port's handle".
std::string HandleName(CallerLine line);

// Why the drop file's socket or serial port handle cannot be used, naming
// the file, the line and the value as written: "PATH line 2: the socket
// handle "9" ...".
std::string SocketHandleRefusal(const DropFile& drop, std::string_view why);

// A drop file that cannot be used; what() names the file, the line and why.
// How the door would reach the caller, when the file said so before the
// fault (its first lines), so the caller can be told.
class DropFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  std::optional<CallerLine> line;
  int handle = -1;  // for CallerLine::Socket and Serial, when it was a descriptor
};

// The format a file of this name (without its folder) holds, in either case.
std::optional<DropFileFormat> DropFileFormatOf(std::string_view fileName);

// Reads the file's text; `fileName` names it in messages. Throws DropFileError.
// With `lineElsewhere` (the door connects to the line the board offers) the
// handle is not read: boards that offer a port write -1 there.
DropFile ParseDropFile(DropFileFormat format, std::string_view text, const std::string& fileName,
                       bool lineElsewhere = false);

}  // namespace tyx
