/*
 * Reads the socket's TCP_NODELAY once at construction, switches it on in EnterModes and restores
 * the found value in LeaveModes. Undo hands the same value to the crash restore.
 */
#include "hosts/door/socket_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tyx {

SocketLine::SocketLine(int socket, std::string terminalType)
    : DescriptorLine(socket, socket), terminalType_(std::move(terminalType)) {
  int noDelay = 0;
  socklen_t length = sizeof noDelay;
  // When the option cannot be read, foundNoDelay_ stays -1, and both mode changes then leave it
  // alone.
  if (getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0) foundNoDelay_ = noDelay;
}

CrashUndo SocketLine::Undo() const {
  CrashUndo undo = DescriptorLine::Undo();
  undo.noDelayFd = OutputFd();
  undo.noDelay = foundNoDelay_;
  return undo;
}

void SocketLine::EnterModes() {
  DescriptorLine::EnterModes();
  if (foundNoDelay_ < 0) return;
  const int on = 1;
  setsockopt(OutputFd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void SocketLine::LeaveModes() {
  DescriptorLine::LeaveModes();
  if (foundNoDelay_ >= 0) setsockopt(OutputFd(), IPPROTO_TCP, TCP_NODELAY, &foundNoDelay_, sizeof foundNoDelay_);
}

bool IsTcpConnection(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int type = 0;
  socklen_t typeLength = sizeof type;
  // The address family rules out Unix sockets, and the type rules out UDP; a descriptor that is no
  // socket already fails at getsockname.
  return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         (address.ss_family == AF_INET || address.ss_family == AF_INET6) &&
         getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM;
}

}  // namespace tyx
