#pragma once
// The door's line on a telnet socket: the socket's bytes without the telnet
// commands, and the door's bytes as telnet data, over a SocketLine.
//
// On a socket a board hands over, the board has negotiated the session. On
// a socket of its own (a telnet port), the door is the server: it opens the
// negotiation with its first bytes, answers the client's at once, tells
// the engine each window size the client reports, and knows the terminal
// type the client gives.
#include <optional>
#include <string>

#include "hosts/door/socket_line.h"
#include "hosts/door/telnet.h"

namespace tyx {

class TelnetLine : public SocketLine {
 public:
  enum class Negotiation { ByTheBoard, ByTheDoor };

  // The socket is not owned.
  explicit TelnetLine(int socket, Negotiation negotiation = Negotiation::ByTheBoard);

  void EnterModes() override;
  void FromLine(std::string_view raw, std::string& data, LineNews& news) override;
  void ToLine(std::string_view data, std::string& out) override;
  std::optional<CellSize> WindowSize() const override;
  // When the door is the server: the type the client gave, and whether it
  // agreed to tell it and has not yet.
  std::string TerminalType() const override { return server_ ? server_->TerminalType() : std::string(); }
  bool TerminalTypeComing() const override;

  bool Serving() const { return server_.has_value(); }

 private:
  // Sends negotiation at once where the socket takes it now; what it does
  // not take goes ahead of the next data.
  void SendNegotiation(const std::string& bytes);

  TelnetFilter filter_;
  std::optional<TelnetServer> server_;
  bool opened_ = false;
  std::string pending_;  // negotiation not yet sent
};

}  // namespace tyx
