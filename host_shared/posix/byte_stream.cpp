/*
 * Retries short and interrupted writes, and sleeps in poll on one descriptor plus an optional wake
 * descriptor. Write tries the descriptor first and waits only when it is full; that wait and
 * WaitForInput both go through PollOnce. A failure or end of file sets gone_, which is not cleared
 * again, so later writes and waits fail at once.
 */
#include "host_shared/posix/byte_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>


namespace tyx {

namespace {

// The -1 for a missing descriptor or a failed call also tells SetNonBlocking and RestoreFlags to
// do nothing.
int Flags(int fd) { return fd >= 0 ? ::fcntl(fd, F_GETFL) : -1; }

void SetNonBlocking(int fd, int flags) {
  if (fd >= 0 && flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void RestoreFlags(int fd, int flags) {
  if (fd >= 0 && flags >= 0 && ::fcntl(fd, F_GETFL) != flags) ::fcntl(fd, F_SETFL, flags);
}

// Milliseconds for poll until the deadline, rounded up so a wait never wakes
// before it; -1 without one.
int TimeoutMs(const ByteStream::Deadline& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - ByteStream::Clock::now()).count();
  if (left <= 0) return 0;
  // poll takes an int, so a wait is capped at about 24.8 days; the callers loop until Passed is
  // true.
  return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}

bool Passed(const ByteStream::Deadline& deadline) { return deadline && ByteStream::Clock::now() >= *deadline; }

}  // namespace

ByteStream::ByteStream(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  outputFlags_ = Flags(outputFd_);
  SetNonBlocking(outputFd_, outputFlags_);
}

ByteStream::~ByteStream() {
  // Input first: if both descriptors share one open file description, inputFlags_ was read with
  // O_NONBLOCK already set, and only the output's flags, restored last, clear it.
  if (inputFlags_ >= 0 && inputFd_ != outputFd_) RestoreFlags(inputFd_, inputFlags_);
  RestoreFlags(outputFd_, outputFlags_);
}

void ByteStream::WatchWake(int fd, std::function<void()> onWake) {
  wakeFd_ = fd;
  onWake_ = std::move(onWake);
}

void ByteStream::MakeInputNonBlocking() {
  if (inputFd_ == outputFd_) return;  // already, with the output
  inputFlags_ = Flags(inputFd_);
  SetNonBlocking(inputFd_, inputFlags_);
}

ByteStream::Polled ByteStream::PollOnce(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, TimeoutMs(deadline));
    if (ready < 0) {
      // The timeout is worked out anew on each pass, so signals do not stretch the wait.
      if (errno == EINTR) continue;
      return {.revents = 0, .woken = false, .failed = true, .idle = false};
    }
    const Polled polled{.revents = fds[0].revents,
                        .woken = wakeFd_ >= 0 && (fds[1].revents & POLLIN) != 0,
                        .failed = false,
                        .idle = ready == 0};
    // This may throw, so the callers change no state between the poll and here.
    if (polled.woken && onWake_) onWake_();
    return polled;
  }
}

bool ByteStream::WaitUntilReady(int fd, short events, Deadline deadline) {
  for (;;) {
    if (gone_) return false;
    const Polled polled = PollOnce(fd, events, deadline);
    // Checked before the errors: with POLLOUT and POLLERR together, the next write finds the error
    // itself.
    if (polled.revents & events) return true;
    if (polled.failed || (polled.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      gone_ = true;
      return false;
    }
    // A wake is not idle, so the loop polls again with the time left.
    if (polled.idle && Passed(deadline)) return false;
  }
}

bool ByteStream::Write(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    if (gone_) return false;
    const ssize_t n = ::write(outputFd_, bytes.data(), bytes.size());
    if (n > 0) {
      // With 10 bytes given and 4 taken, the next pass offers the last 6.
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A slow line: wait until it takes more.
      if (!WaitUntilReady(outputFd_, POLLOUT, deadline)) return false;
      continue;
    }
    // EPIPE, EIO, a reset connection: the other side has gone.
    gone_ = true;
    return false;
  }
  return true;
}

ByteStream::Waited ByteStream::WaitForInput(Deadline deadline) {
  for (;;) {
    if (gone_) return Waited::Gone;
    const Polled polled = PollOnce(inputFd_, POLLIN | POLLRDHUP, deadline);
    // Input that is ready too stays unread, and the next wait reports it.
    if (polled.woken) return Waited::Woken;
    // A hang-up may leave input still to read; Read finds the end after it.
    if (polled.revents & (POLLHUP | POLLRDHUP)) hungUp_ = true;
    if (polled.revents & (POLLIN | POLLHUP | POLLRDHUP)) return Waited::Input;
    if (polled.failed || (polled.revents & (POLLERR | POLLNVAL))) {
      gone_ = true;
      return Waited::Gone;
    }
    if (polled.idle && (!deadline || Passed(deadline))) return Waited::Deadline;
  }
}

bool ByteStream::Read(std::string& out, std::size_t most) {
  const std::size_t before = out.size();
  // Room to read straight into; each way out trims it to what arrived. With `most` 0, read returns
  // 0, which counts as the end.
  out.resize(before + most);
  for (;;) {
    const ssize_t n = ::read(inputFd_, out.data() + before, most);
    if (n > 0) {
      out.resize(before + static_cast<std::size_t>(n));
      return true;
    }
    out.resize(before);
    if (n < 0 && errno == EINTR) {
      out.resize(before + most);
      continue;
    }
    // True with nothing appended: no input yet, but the line is still there.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    gone_ = true;  // end of file, EIO, ECONNRESET
    return false;
  }
}

}  // namespace tyx
