#include "hosts/door/telnet_line.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace tyx {

namespace {

// The largest screen the program lays out; a larger window shows it all.
constexpr int kMaxSide = 255;

}  // namespace

TelnetLine::TelnetLine(int socket, Negotiation negotiation) : SocketLine(socket) {
  if (negotiation == Negotiation::ByTheDoor) server_.emplace();
}

void TelnetLine::EnterModes() {
  SocketLine::EnterModes();
  // The offers and requests go ahead of the first bytes the door sends.
  if (server_ && !opened_) {
    opened_ = true;
    pending_ = server_->Opening();
  }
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
  return SocketLine::WindowSize();
}

bool TelnetLine::TerminalTypeComing() const {
  return server_ && server_->TheirsOn(telnet::kTerminalType) && server_->TerminalType().empty();
}

}  // namespace tyx
