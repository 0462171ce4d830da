/*
 * Builds two kinds of line, a pseudo-terminal and a socket pair, and plays the person at the far
 * end of each. A line owns its descriptors and a FarEnd, whose thread collects what the host
 * writes. Stalling stops that thread before filling the line, because a running reader would keep
 * making room. Hanging up stops it before closing the far descriptor, so the thread is not left
 * polling a number that is no longer its own.
 */
#include "tests/conformance/byte_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tyx::testing {

namespace {

// Writes to fd, non-blocking, until the line takes no more. A terminal
// moves bytes between its buffers a moment later and takes more then, so
// the line counts as full only when a short rest made no room.
void FillUntilFull(int fd) {
  // The old flags are put back at the end, because O_NONBLOCK belongs to the open file description
  // and so reaches whoever else uses it.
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

// The person's end of a line: read by a thread of its own.
class FarEnd {
 public:
  // Borrows fd, which the owner must keep open until StopReading returns. Both descriptors are set
  // before the thread starts, since Read uses them without the lock.
  void Start(int fd) {
    fd_ = fd;
    if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    reader_ = std::thread([this] { Read(); });
  }
  ~FarEnd() { StopReading(); }

  // Wakes the reader through the pipe, as it may be in a poll with no timeout, and joins it. Once
  // joined the thread is no longer joinable, so a later call returns at once; the bytes already
  // received stay readable.
  void StopReading() {
    if (!reader_.joinable()) return;
    const char stop = 's';
    [[maybe_unused]] const ssize_t n = write(stop_[1], &stop, 1);
    reader_.join();
    close(stop_[0]);
    close(stop_[1]);
  }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  void Read() {
    char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The stop is looked at before the data, so bytes still waiting in the line stay there and
      // keep taking up room.
      if (fds[1].revents) return;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::thread reader_;
  std::mutex mutex_;
  std::string received_;
};

// Carries on after short writes and interruptions; on any other error the rest is dropped without
// a word.
void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

class PtyLine : public ByteLine {
 public:
  PtyLine() {
    // setsid fails for a process group leader, so this needs a process such as a freshly forked
    // child. Only a session leader without a controlling terminal can then claim the slave with
    // TIOCSCTTY.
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
    far_.Start(master_);
  }
  ~PtyLine() override {
    far_.StopReading();
    // Closing the far end hangs up this session, whose leader is this process.
    signal(SIGHUP, SIG_IGN);
    if (hangUp_.joinable()) hangUp_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  int HostFd() const override { return slave_; }
  void Type(const std::string& bytes) override { WriteAll(master_, bytes); }
  std::string Received() override { return far_.Received(); }
  void Stall() override {
    far_.StopReading();
    // A description of its own, so the host's descriptors keep their flags.
    const int fd = open(slaveName_.c_str(), O_WRONLY | O_NOCTTY);
    FillUntilFull(fd);
    close(fd);
  }
  // With no delay the thread is joined here, so the line is already gone on return. Otherwise it
  // runs on until the destructor joins it, and a second call before that would assign over a
  // joinable std::thread, which terminates the process.
  void HangUp(std::chrono::milliseconds after) override {
    hangUp_ = std::thread([this, after] {
      std::this_thread::sleep_for(after);
      far_.StopReading();
      close(master_);
      // Marks the descriptor as closed, so the destructor does not close the same number again.
      master_ = -1;
    });
    if (after.count() == 0) hangUp_.join();
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  FarEnd far_;
  std::thread hangUp_;
};

class SocketLine : public ByteLine {
 public:
  SocketLine() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_) != 0) {
      throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
    }
    far_.Start(ends_[1]);
  }
  ~SocketLine() override {
    far_.StopReading();
    if (hangUp_.joinable()) hangUp_.join();
    for (const int fd : ends_) {
      if (fd >= 0) close(fd);
    }
  }
  int HostFd() const override { return ends_[0]; }
  void Type(const std::string& bytes) override { WriteAll(ends_[1], bytes); }
  std::string Received() override { return far_.Received(); }
  // Fills through the host's own end, so the restored flags in FillUntilFull are what leaves the
  // host's socket in the blocking mode it had.
  void Stall() override {
    far_.StopReading();
    FillUntilFull(ends_[0]);
  }
  void HangUp(std::chrono::milliseconds after) override {
    hangUp_ = std::thread([this, after] {
      std::this_thread::sleep_for(after);
      far_.StopReading();
      close(ends_[1]);
      ends_[1] = -1;
    });
    if (after.count() == 0) hangUp_.join();
  }

 private:
  int ends_[2] = {-1, -1};
  FarEnd far_;
  std::thread hangUp_;
};

}  // namespace

std::unique_ptr<ByteLine> MakeControllingPty() { return std::make_unique<PtyLine>(); }
std::unique_ptr<ByteLine> MakeSocketLine() { return std::make_unique<SocketLine>(); }

}  // namespace tyx::testing
