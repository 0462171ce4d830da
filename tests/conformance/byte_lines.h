#pragma once
// The lines a byte host speaks over, made inside the child process that
// runs the host: a pseudo-terminal that becomes the process's controlling
// terminal (the terminal host opens /dev/tty), and a socket pair (the door
// on a caller's socket). The far end is the person's side; the test stalls
// the line by filling it from the host's side while nobody reads, and hangs
// it up by closing the far end.
#include <memory>
#include <string>

namespace tyx::testing {

class ByteLine {
 public:
  virtual ~ByteLine() = default;
  // The host's end (for the door; the terminal host finds /dev/tty itself).
  virtual int HostFd() const = 0;
  // Fills what the line can hold, so the host's next write waits.
  virtual void Stall() = 0;
  // The person's side goes away.
  virtual void HangUp() = 0;
};

// Makes a new session whose controlling terminal is a new pseudo-terminal
// of 80x25; throws std::runtime_error saying why when it cannot.
std::unique_ptr<ByteLine> MakeControllingPty();
std::unique_ptr<ByteLine> MakeSocketLine();

}  // namespace tyx::testing
