#pragma once
// Telnet on an inherited socket: the board has negotiated the session; the
// door only keeps telnet commands out of what it decodes as keys, and keeps
// its own 0xFF bytes from being read as commands. Plain logic on bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tyx {

// Removes telnet commands from the bytes a socket delivers: IAC IAC is one
// 0xFF, option negotiation (IAC WILL/WONT/DO/DONT option) and
// subnegotiation (IAC SB ... IAC SE) go, as do the other commands, but for
// Interrupt Process, which becomes the Ctrl-C the caller meant. Commands
// may be cut anywhere between two reads.
class TelnetFilter {
 public:
  // Appends the data of `bytes` to `data`.
  void Take(std::string_view bytes, std::string& data);

 private:
  enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand };
  State state_ = State::Data;
  std::size_t subnegotiated_ = 0;  // bytes inside the current subnegotiation
};

// Appends `bytes` to `out` as telnet data: every 0xFF is doubled.
void AppendTelnetData(std::string_view bytes, std::string& out);

}  // namespace tyx
