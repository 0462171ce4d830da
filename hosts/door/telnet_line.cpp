#include "hosts/door/telnet_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace tyx {

namespace {

// The largest screen the program lays out; a larger window shows it all.
constexpr int kMaxSide = 255;

}  // namespace

TelnetLine::TelnetLine(int socket, Negotiation negotiation) : DescriptorLine(socket, socket) {
  int noDelay = 0;
  socklen_t length = sizeof noDelay;
  if (getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0) foundNoDelay_ = noDelay;
  if (negotiation == Negotiation::ByTheDoor) server_.emplace();
}

CrashUndo TelnetLine::Undo() const {
  CrashUndo undo = DescriptorLine::Undo();
  undo.noDelayFd = OutputFd();
  undo.noDelay = foundNoDelay_;
  return undo;
}

void TelnetLine::EnterModes() {
  DescriptorLine::EnterModes();
  // The offers and requests go ahead of the first bytes the door sends.
  if (server_ && !opened_) {
    opened_ = true;
    pending_ = server_->Opening();
  }
  if (foundNoDelay_ < 0) return;
  const int on = 1;
  setsockopt(OutputFd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void TelnetLine::LeaveModes() {
  DescriptorLine::LeaveModes();
  if (foundNoDelay_ >= 0) setsockopt(OutputFd(), IPPROTO_TCP, TCP_NODELAY, &foundNoDelay_, sizeof foundNoDelay_);
}

void TelnetLine::FromLine(std::string_view raw, std::string& data, LineNews& news) {
  if (!server_) {
    filter_.Take(raw, data);
    return;
  }
  TelnetInput input;
  server_->Take(raw, input);
  data += input.data;
  if (input.windowSize) {
    news.windowSize = CellSize{std::min(input.windowSize->columns, kMaxSide), std::min(input.windowSize->rows, kMaxSide)};
  }
  if (!input.replies.empty()) SendNegotiation(input.replies);
}

void TelnetLine::SendNegotiation(const std::string& bytes) {
  pending_ += bytes;
  // A few bytes that a socket with room takes whole; never waits. Between
  // two of the engine's writes, so never inside one of its sequences.
  while (!pending_.empty()) {
    const ssize_t sent = ::send(OutputFd(), pending_.data(), pending_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // full or gone: the next write goes on with it, or finds the line gone
    pending_.erase(0, static_cast<std::size_t>(sent));
  }
}

void TelnetLine::ToLine(std::string_view data, std::string& out) {
  out += pending_;
  pending_.clear();
  AppendTelnetData(data, out);
}

std::optional<CellSize> TelnetLine::WindowSize() const {
  if (server_ && server_->Window()) {
    return CellSize{std::min(server_->Window()->columns, kMaxSide), std::min(server_->Window()->rows, kMaxSide)};
  }
  return DescriptorLine::WindowSize();
}

bool TelnetLine::TerminalTypeComing() const {
  return server_ && server_->TheirsOn(telnet::kTerminalType) && server_->TerminalType().empty();
}

bool IsTcpConnection(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int type = 0;
  socklen_t typeLength = sizeof type;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         (address.ss_family == AF_INET || address.ss_family == AF_INET6) &&
         getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM;
}

}  // namespace tyx
