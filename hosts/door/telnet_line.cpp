#include "hosts/door/telnet_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tyx {

TelnetLine::TelnetLine(int socket) : DescriptorLine(socket, socket) {
  int noDelay = 0;
  socklen_t length = sizeof noDelay;
  if (getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0) foundNoDelay_ = noDelay;
}

CrashUndo TelnetLine::Undo() const {
  CrashUndo undo = DescriptorLine::Undo();
  undo.noDelayFd = OutputFd();
  undo.noDelay = foundNoDelay_;
  return undo;
}

void TelnetLine::EnterModes() {
  DescriptorLine::EnterModes();
  if (foundNoDelay_ < 0) return;
  const int on = 1;
  setsockopt(OutputFd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void TelnetLine::LeaveModes() {
  DescriptorLine::LeaveModes();
  if (foundNoDelay_ >= 0) setsockopt(OutputFd(), IPPROTO_TCP, TCP_NODELAY, &foundNoDelay_, sizeof foundNoDelay_);
}

void TelnetLine::FromLine(std::string_view raw, std::string& data, LineNews& /*news*/) { filter_.Take(raw, data); }

void TelnetLine::ToLine(std::string_view data, std::string& out) { AppendTelnetData(data, out); }

}  // namespace tyx
