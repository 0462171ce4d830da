#pragma once
// The door's line when the board hands over a telnet socket: the socket's
// bytes without the telnet commands, the door's bytes as telnet data, and
// TCP_NODELAY while the program runs, so each type-out step goes out at
// once instead of waiting for the last one's acknowledgement.
#include "host_shared/line/descriptor_line.h"
#include "hosts/door/telnet.h"

namespace tyx {

class TelnetLine : public DescriptorLine {
 public:
  // The socket is not owned.
  explicit TelnetLine(int socket);

  CrashUndo Undo() const override;
  void EnterModes() override;
  void LeaveModes() override;
  void FromLine(std::string_view raw, std::string& data, LineNews& news) override;
  void ToLine(std::string_view data, std::string& out) override;

 private:
  TelnetFilter filter_;
  int foundNoDelay_ = -1;  // TCP_NODELAY as found on the socket
};

}  // namespace tyx
