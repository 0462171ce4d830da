#pragma once
// The server's side of rlogin's start (RFC 1282), as door servers and some
// boards reach a door: the client sends a NUL, the name of its own user,
// the name to use on the server (for the door, the caller's alias) and the
// terminal's type and speed ("xterm/38400"), each ended by a NUL; the
// server answers with one NUL, and from then on the line carries the
// terminal's bytes both ways. Plain logic on the bytes as they come, each
// field bounded; the socket's side reads no byte beyond the start.
#include <chrono>
#include <cstddef>
#include <string>

namespace tyx {

inline constexpr std::size_t kMaxRloginField = 256;

struct RloginStart {
  std::string clientUser;    // the client's own user (a board's tag or a password: never logged)
  std::string serverUser;    // the name asked for on the server: the caller's alias
  std::string terminalType;  // printable ASCII, at most 40 characters
  int speed = 0;             // in baud; 0 when not told
};

class RloginHandshake {
 public:
  enum class Status { More, Done, Refused };

  // Takes the next byte: Done once the start is whole, Refused when the
  // bytes are no rlogin start (Why() says what is wrong).
  Status Take(char byte);
  const RloginStart& Start() const { return start_; }
  const std::string& Why() const { return why_; }

 private:
  Status Refuse(std::string why);
  int field_ = -1;  // -1 before the first NUL, then 0..2 for the three names
  std::string current_;
  RloginStart start_;
  std::string why_;
};

// Reads the start from `socket` until `deadline` and answers it with the
// NUL. Throws std::runtime_error saying what went wrong.
RloginStart TakeRloginStart(int socket, std::chrono::steady_clock::time_point deadline);

}  // namespace tyx
