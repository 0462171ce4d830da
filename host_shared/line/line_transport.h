#pragma once
// The seam between the line engine and what carries the bytes: a terminal
// or a pair of pipes, a telnet socket, a serial line. A transport knows its
// descriptors, the modes it puts the line in and how to put them back, and
// what the line adds to the terminal's bytes (telnet commands); the engine
// does the waiting, the keys, the picture and the ends.
#include <optional>
#include <string>
#include <string_view>

#include "host_shared/posix/crash_restore.h"

namespace tyx {

struct CellSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const CellSize&) const = default;
};

// What the line reported besides the terminal's bytes.
struct LineNews {
  std::optional<CellSize> windowSize;  // the window has a new size (telnet NAWS)
};

class LineTransport {
 public:
  virtual ~LineTransport() = default;

  virtual int InputFd() const = 0;
  virtual int OutputFd() const = 0;

  // What a crash or an exit that skips Finish must put back. Asked once,
  // before the engine changes anything.
  virtual CrashUndo Undo() const = 0;

  // Into the program's modes (raw, socket options) and back as found.
  virtual void EnterModes() {}
  virtual void LeaveModes() {}
  // Bytes written once in the program's modes, and before leaving them.
  virtual std::string EnterBytes() const { return {}; }
  virtual std::string LeaveBytes() const { return {}; }

  // Bytes read from the line as the terminal's bytes, appended to `data`.
  virtual void FromLine(std::string_view raw, std::string& data, LineNews& /*news*/) { data.append(raw); }
  // The terminal's bytes as the line carries them, appended to `out`.
  virtual void ToLine(std::string_view data, std::string& out) { out.append(data); }

  // The window's size when the line tells it.
  virtual std::optional<CellSize> WindowSize() const { return std::nullopt; }

  // The terminal's type when the line tells it (telnet's TTYPE), empty
  // while it does not.
  virtual std::string TerminalType() const { return {}; }
  // The far end has agreed to tell the terminal's type and has not told it
  // yet, so a start-up that waits a moment gets it.
  virtual bool TerminalTypeComing() const { return false; }
};

}  // namespace tyx
