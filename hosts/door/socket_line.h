#pragma once
// The door's line on a TCP socket with no telnet on it (a raw line a board
// offers, a line after its rlogin handshake): the socket's bytes as they
// are, and TCP_NODELAY while the program runs, so each type-out step goes
// out at once instead of waiting for the last one's acknowledgement. Put
// back as found when the door leaves, and by the crash restore.
#include <string>

#include "host_shared/line/descriptor_line.h"

namespace tyx {

class SocketLine : public DescriptorLine {
 public:
  // The socket is not owned; `terminalType` is what the line's handshake
  // told of the caller's terminal, or empty.
  explicit SocketLine(int socket, std::string terminalType = {});

  CrashUndo Undo() const override;
  void EnterModes() override;
  void LeaveModes() override;
  std::string TerminalType() const override { return terminalType_; }

 private:
  std::string terminalType_;
  int foundNoDelay_ = -1;  // TCP_NODELAY as found on the socket
};

// Whether `fd` is a TCP connection (IPv4 or IPv6): standard input as
// systemd's Accept=yes or inetd hands a telnet port's caller over.
bool IsTcpConnection(int fd);

}  // namespace tyx
