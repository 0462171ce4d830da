#pragma once
// Telnet on the caller's socket, as plain logic on bytes.
//
// TelnetFilter keeps telnet commands out of what the door decodes as keys;
// on a socket a board hands over, that is all, since the board has
// negotiated the session. TelnetServer is the other side of a client that
// reached the door itself (a socket systemd or inetd hands over): it
// negotiates the session on top of the filter. AppendTelnetData keeps the
// door's own 0xFF bytes from being read as commands.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyx {

namespace telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSubnegotiationBegin = 250;
inline constexpr std::uint8_t kSubnegotiationEnd = 240;
inline constexpr std::uint8_t kInterruptProcess = 244;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kTerminalType = 24;
inline constexpr std::uint8_t kWindowSize = 31;  // NAWS

inline constexpr std::uint8_t kTerminalTypeIs = 0;
inline constexpr std::uint8_t kTerminalTypeSend = 1;

// No option's subnegotiation is this long: a longer one is dropped whole,
// whatever its length, and no more of it is kept meanwhile.
inline constexpr std::size_t kMaxSubnegotiation = 1024;
}  // namespace telnet

// An option command or a whole subnegotiation the filter took out.
struct TelnetCommand {
  std::uint8_t verb = 0;    // telnet::kWill, kWont, kDo, kDont or kSubnegotiationBegin
  std::uint8_t option = 0;
  std::string payload;      // a subnegotiation's bytes after the option, IAC IAC as one 0xFF
  bool operator==(const TelnetCommand&) const = default;
};

// Removes telnet commands from the bytes a socket delivers: IAC IAC is one
// 0xFF, option negotiation (IAC WILL/WONT/DO/DONT option) and
// subnegotiation (IAC SB ... IAC SE) go, as do the other commands, but for
// Interrupt Process, which becomes the Ctrl-C the caller meant. Commands
// may be cut anywhere between two reads. A subnegotiation is kept only up
// to telnet::kMaxSubnegotiation bytes; a longer one is discarded to its
// end, never read as typing, whatever the client sends.
class TelnetFilter {
 public:
  // Appends the data of `bytes` to `data`.
  void Take(std::string_view bytes, std::string& data);
  // The same, and the option commands and subnegotiations to `commands`.
  void Take(std::string_view bytes, std::string& data, std::vector<TelnetCommand>& commands);
  // The bytes held of a subnegotiation not yet ended.
  std::size_t HeldBytes() const { return payload_.size(); }
  // Whether the bytes so far end between commands, none cut off.
  bool BetweenCommands() const { return state_ == State::Data; }

 private:
  enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand };
  void Take(std::string_view bytes, std::string& data, std::vector<TelnetCommand>* commands);
  void TakeByte(char ch, std::string& data, std::vector<TelnetCommand>* commands);
  // Bytes inside a subnegotiation: kept while it is short enough.
  void KeepSubnegotiated(std::string_view run);
  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::string payload_;          // the current subnegotiation, option first
  std::size_t subnegotiated_ = 0;  // bytes inside the current subnegotiation
};

// Appends `bytes` to `out` as telnet data: every 0xFF is doubled.
void AppendTelnetData(std::string_view bytes, std::string& out);

// The caller's window in character cells, as NAWS tells it.
struct WindowSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const WindowSize&) const = default;
};

// What one read from the client brought.
struct TelnetInput {
  std::string data;     // the caller's bytes, commands taken out
  std::string replies;  // negotiation to send back at once
  std::optional<WindowSize> windowSize;  // a size the client told in this read (the last one)
  bool terminalTypeTold = false;         // the terminal's type came in this read
};

// The server side of a telnet session. It offers to echo (WILL ECHO: the
// program draws what is typed), to suppress go-ahead, and binary in both
// directions; it asks for the window size (DO NAWS, changes included) and
// the terminal type (DO TTYPE); it refuses every other option and never
// answers an answer, so no negotiation loops. A client that negotiates
// nothing gets the data all the same.
class TelnetServer {
 public:
  TelnetServer();
  // The bytes that open the negotiation; send them before anything else.
  std::string Opening();
  void Take(std::string_view bytes, TelnetInput& input);

  // The window size the client told last.
  const std::optional<WindowSize>& Window() const { return window_; }
  // The terminal type the client told (printable ASCII, at most 40
  // characters), empty until then.
  const std::string& TerminalType() const { return terminalType_; }
  bool BetweenCommands() const { return filter_.BetweenCommands(); }
  // Whether the client has sent any telnet command at all.
  bool Negotiated() const { return negotiated_; }
  // Whether the option is on: ours (the server does it) or theirs.
  bool OursOn(std::uint8_t option) const { return ours_[option] == Side::Yes; }
  bool TheirsOn(std::uint8_t option) const { return theirs_[option] == Side::Yes; }

 private:
  // RFC 1143's states of one side of an option, without the queue.
  enum class Side : std::uint8_t { No, Yes, WantYes, WantNo };
  void Answer(const TelnetCommand& command, TelnetInput& input);
  void Subnegotiated(const TelnetCommand& command, TelnetInput& input);
  void TheyWill(std::uint8_t option, TelnetInput& input);

  TelnetFilter filter_;
  std::array<Side, 256> ours_{};
  std::array<Side, 256> theirs_{};
  std::optional<WindowSize> window_;
  std::string terminalType_;
  bool negotiated_ = false;
  bool terminalTypeAsked_ = false;
  std::vector<TelnetCommand> commands_;
};

}  // namespace tyx
