#pragma once
// The controlling terminal for the length of a program: opened for input
// and, non-blocking, for output; its modes saved as the shell left them;
// taken into the program's raw modes with the terminal type's enter bytes
// (alternate screen, keypad transmit) and given back with the leave bytes;
// handed back to the shell for a suspension. Writes go through a byte
// stream, bounded by deadlines.
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "host_shared/posix/byte_stream.h"
#include "host_shared/posix/crash_restore.h"
#include "host_shared/posix/signal_notes.h"

namespace tyx {

class TtySession {
 public:
  using Clock = ByteStream::Clock;

  // Opens /dev/tty; throws HostUnavailable, saying why, when it cannot.
  TtySession();
  // Leaves the program's modes if still in them, and closes the terminal.
  ~TtySession();
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  int InputFd() const { return inputFd_; }
  ByteStream& Stream() { return *stream_; }

  // Saves the terminal's modes as found; throws HostUnavailable when it
  // cannot read them. The crash restore puts them back too.
  void SaveModes();
  // The bytes that take the terminal into the program's screen and back.
  void SetModeBytes(std::string enter, std::string leave);
  const std::string& LeaveBytes() const { return leaveBytes_; }

  // Raw modes (every key arrives as typed, Ctrl-C, Ctrl-S and Ctrl-Q
  // included) and the enter bytes; a crash from now on restores.
  void Enter();
  // The leave bytes (given half a second at most) and the saved modes.
  void Leave();
  bool Entered() const { return entered_; }
  // Gives the terminal back to the shell, stops the process and takes the
  // terminal again once continued.
  void Suspend(SignalNotes& signals);

  // Writes all of bytes by the deadline; false when it passed first or the
  // terminal has gone.
  bool Write(std::string_view bytes, ByteStream::Deadline deadline = std::nullopt);

  // The terminal's size in cells, when it tells.
  std::optional<std::pair<int, int>> Size() const;
  // The process's standard output is this terminal.
  bool IsStandardOutput() const;

 private:
  int inputFd_ = -1;
  int outputFd_ = -1;
  std::optional<ByteStream> stream_;
  termios savedModes_{};
  bool modesSaved_ = false;
  bool entered_ = false;
  std::string enterBytes_;
  std::string leaveBytes_;
  CrashRestore crash_;
};

}  // namespace tyx
