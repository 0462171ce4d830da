#pragma once
// The lines a byte host speaks over, made inside the child process that
// runs the host: a pseudo-terminal that becomes the process's controlling
// terminal (the terminal host opens /dev/tty), and a socket pair (the door
// on a caller's socket). The far end is the person's side: a thread reads
// what the host sends until the test stalls the line (stops reading and
// fills what the line can hold) or hangs it up (closes the far end).
#include <chrono>
#include <memory>
#include <string>

namespace tyx::testing {

class ByteLine {
 public:
  virtual ~ByteLine() = default;
  // The host's end (for the door; the terminal host finds /dev/tty itself).
  virtual int HostFd() const = 0;
  // The person types bytes.
  virtual void Type(const std::string& bytes) = 0;
  // Everything the host has sent so far.
  virtual std::string Received() = 0;
  // Stops reading and fills what the line can hold, so the host's next
  // write waits.
  virtual void Stall() = 0;
  // The person's side goes away, now or after a while.
  virtual void HangUp(std::chrono::milliseconds after = {}) = 0;
};

// Makes a new session whose controlling terminal is a new pseudo-terminal
// of 80x25; throws std::runtime_error saying why when it cannot.
std::unique_ptr<ByteLine> MakeControllingPty();
std::unique_ptr<ByteLine> MakeSocketLine();

}  // namespace tyx::testing
