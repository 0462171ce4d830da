/*
 * Borrows the controlling terminal from the shell and gives it back. Call SaveModes, then
 * SetModeBytes, then Enter: the crash restore is installed only if the modes are saved by then,
 * and Enter derives the raw modes from the saved ones. Leave undoes Enter and does nothing when
 * called again, which lets Suspend and the destructor both rely on it.
 */
#include "hosts/terminal/tty_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "host_shared/posix/raw_modes.h"
#include "machine/host.h"

namespace tyx {

namespace {

// Bounds the enter bytes as well as the leave bytes, so a terminal that takes no output cannot
// hold either up for longer.
constexpr auto kLeaveTime = std::chrono::milliseconds(500);

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

TtySession::TtySession() {
  inputFd_ = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (inputFd_ < 0) throw HostUnavailable("there is no terminal to show the program on (/dev/tty: " + ErrnoText() + ")");
  // A descriptor of its own for output, so only writes are non-blocking.
  outputFd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (outputFd_ < 0) {
    // Taken before close, which may change errno.
    const std::string why = ErrnoText();
    close(inputFd_);
    throw HostUnavailable("cannot write to the terminal (/dev/tty: " + why + ")");
  }
  stream_.emplace(inputFd_, outputFd_);
}

TtySession::~TtySession() {
  // Leave still writes through the stream, so the stream and the descriptors go after it.
  Leave();
  crash_.Uninstall();
  stream_.reset();
  close(inputFd_);
  close(outputFd_);
}

void TtySession::SaveModes() {
  if (tcgetattr(inputFd_, &savedModes_) != 0) throw HostUnavailable("cannot read the terminal's modes: " + ErrnoText());
  modesSaved_ = true;
}

void TtySession::SetModeBytes(std::string enter, std::string leave) {
  enterBytes_ = std::move(enter);
  leaveBytes_ = std::move(leave);
  if (modesSaved_) crash_.Install({.ttyFd = outputFd_, .bytes = leaveBytes_, .modes = savedModes_, .flagsOf = {}});
}

void TtySession::Enter() {
  const termios modes = RawModes(savedModes_);
  tcsetattr(inputFd_, TCSANOW, &modes);
  // Set before the enter bytes are written, so Leave puts the terminal back even if that write
  // runs out of time.
  entered_ = true;
  crash_.Arm(true);
  Write(enterBytes_, Clock::now() + kLeaveTime);
}

void TtySession::Leave() {
  if (!entered_) return;
  entered_ = false;
  crash_.Arm(false);
  Write(leaveBytes_, Clock::now() + kLeaveTime);
  if (modesSaved_) tcsetattr(inputFd_, TCSANOW, &savedModes_);
}

void TtySession::Suspend(SignalNotes& signals) {
  Leave();
  signals.StopProcess();
  Enter();
}

bool TtySession::Write(std::string_view bytes, ByteStream::Deadline deadline) {
  return stream_->Write(bytes, deadline);
}

std::optional<std::pair<int, int>> TtySession::Size() const {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0) return std::nullopt;
  // Columns come first: a terminal 80 wide and 25 high gives {80, 25}.
  return std::pair<int, int>{size.ws_col, size.ws_row};
}

bool TtySession::IsStandardOutput() const {
  // /dev/tty is a device of its own, so its descriptors tell nothing of
  // which terminal they reach; standard output is this terminal when it is
  // the controlling terminal of this process's session.
  if (!isatty(STDOUT_FILENO)) return false;
  const pid_t session = tcgetsid(STDOUT_FILENO);
  return session != -1 && session == getsid(0);
}

}  // namespace tyx
