#include "tests/conformance/byte_lines.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tyx::testing {

namespace {

// Writes to fd, non-blocking, until the line takes no more. A terminal
// moves bytes between its buffers a moment later and takes more then, so
// the line counts as full only when a short rest made no room.
void FillUntilFull(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(4096, 'x');
  for (bool tookSome = true; tookSome;) {
    tookSome = false;
    // Down to single bytes: a line with room for one takes a bell.
    for (std::size_t size = chunk.size(); size >= 1; size /= 4) {
      for (;;) {
        const ssize_t n = write(fd, chunk.data(), size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        tookSome = true;
      }
    }
    usleep(50 * 1000);
  }
  fcntl(fd, F_SETFL, flags);
}

class PtyLine : public ByteLine {
 public:
  PtyLine() {
    if (setsid() < 0) throw std::runtime_error(std::string("setsid: ") + std::strerror(errno));
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
    }
    slaveName_ = ptsname(master_);
    slave_ = open(slaveName_.c_str(), O_RDWR);
    if (slave_ < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) {
      throw std::runtime_error("cannot make " + slaveName_ + " the controlling terminal: " + std::strerror(errno));
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    setenv("TERM", "xterm", 1);
    unsetenv("COLORTERM");
  }
  ~PtyLine() override {
    // Closing the far end hangs up this session, whose leader is this process.
    signal(SIGHUP, SIG_IGN);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  int HostFd() const override { return slave_; }
  void Stall() override {
    // A description of its own, so the host's descriptors keep their flags.
    const int fd = open(slaveName_.c_str(), O_WRONLY | O_NOCTTY);
    FillUntilFull(fd);
    close(fd);
  }
  void HangUp() override {
    close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

class SocketLine : public ByteLine {
 public:
  SocketLine() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends_) != 0) {
      throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
    }
  }
  ~SocketLine() override {
    for (const int fd : ends_) {
      if (fd >= 0) close(fd);
    }
  }
  int HostFd() const override { return ends_[0]; }
  void Stall() override { FillUntilFull(ends_[0]); }
  void HangUp() override {
    close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

}  // namespace

std::unique_ptr<ByteLine> MakeControllingPty() { return std::make_unique<PtyLine>(); }
std::unique_ptr<ByteLine> MakeSocketLine() { return std::make_unique<SocketLine>(); }

}  // namespace tyx::testing
