#pragma once
// A stream of bytes to and from a person at the other end of a file
// descriptor: a terminal, a pseudo-terminal, pipes or a socket. Writes are
// bounded by a deadline, waits use no CPU, and a line that has gone (end of
// file, EIO, EPIPE, a hang-up) is told apart from a slow one, so a host can
// end the program as a Ctrl-Break instead of spinning on a dead line.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tyx {

class ByteStream {
 public:
  using Clock = std::chrono::steady_clock;
  // No deadline: as long as it takes.
  using Deadline = std::optional<Clock::time_point>;

  // The descriptors are not owned and may be the same one (a socket). Output
  // is made non-blocking, so a deadline holds even when the other side takes
  // nothing; the descriptors' flags are restored when the stream goes.
  ByteStream(int inputFd, int outputFd);
  ~ByteStream();
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // A descriptor whose readability wakes every wait (a signal handler's
  // pipe); `onWake` runs then and may throw to leave the wait or write.
  void WatchWake(int fd, std::function<void()> onWake);

  // Reads too are non-blocking from now on: Read takes what is there.
  void MakeInputNonBlocking();

  // Writes all of bytes. False when the deadline passed first or the line
  // has gone; what was written stays written.
  bool Write(std::string_view bytes, Deadline deadline = std::nullopt);

  enum class Waited {
    Input,     // there is input to read (or its end: Read tells)
    Woken,     // the wake descriptor fired and onWake ran
    Deadline,  // the deadline passed
    Gone,      // the line has gone
  };
  Waited WaitForInput(Deadline deadline);

  // Appends what one read takes now, at most `most` bytes, without waiting
  // once input was reported readable: input is read as fast as the program
  // takes it, never piled up. False when the line has gone (end of file,
  // EIO, a reset connection).
  bool Read(std::string& out, std::size_t most = kReadChunk);
  static constexpr std::size_t kReadChunk = 4096;

  bool HasGone() const { return gone_; }
  // The other side has stopped sending (a hang-up, a closed socket), though
  // what it sent before may still be there to read.
  bool HungUp() const { return hungUp_; }
  int InputFd() const { return inputFd_; }
  int OutputFd() const { return outputFd_; }

 private:
  // Waits until fd is ready for `events`; false at the deadline or when the
  // line has gone.
  bool WaitUntilReady(int fd, short events, Deadline deadline);
  // One poll of fd and the wake descriptor (its onWake run when it fired).
  struct Polled {
    short revents = 0;  // fd's
    bool woken = false;
    bool failed = false;  // poll itself failed
    bool idle = false;    // nothing was ready
  };
  Polled PollOnce(int fd, short events, Deadline deadline);

  int inputFd_;
  int outputFd_;
  int inputFlags_ = -1;   // as found, to restore
  int outputFlags_ = -1;
  int wakeFd_ = -1;
  std::function<void()> onWake_;
  bool gone_ = false;
  bool hungUp_ = false;
};

}  // namespace tyx
