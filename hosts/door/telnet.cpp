#include "hosts/door/telnet.h"

namespace tyx {

namespace {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kSubnegotiationEnd = 240;
constexpr std::uint8_t kInterruptProcess = 244;
constexpr std::uint8_t kSubnegotiationBegin = 250;
constexpr std::uint8_t kWill = 251;  // WILL, WONT, DO, DONT: 251 to 254, each with an option byte
constexpr char kCtrlC = 0x03;

// No option's subnegotiation is this long: a client that never ends one
// gets its input back after it.
constexpr std::size_t kMaxSubnegotiation = 1024;

}  // namespace

void TelnetFilter::Take(std::string_view bytes, std::string& data) {
  for (const char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::Data:
        if (byte == kIac) {
          state_ = State::Command;
        } else {
          data.push_back(ch);
        }
        break;
      case State::Command:
        state_ = State::Data;
        if (byte == kIac) {
          data.push_back(ch);
        } else if (byte >= kWill) {
          state_ = State::Option;
        } else if (byte == kSubnegotiationBegin) {
          state_ = State::Subnegotiation;
          subnegotiated_ = 0;
        } else if (byte == kInterruptProcess) {
          data.push_back(kCtrlC);
        }
        break;
      case State::Option:
        state_ = State::Data;
        break;
      case State::Subnegotiation:
        if (byte == kIac) {
          state_ = State::SubnegotiationCommand;
        } else if (++subnegotiated_ > kMaxSubnegotiation) {
          state_ = State::Data;
        }
        break;
      case State::SubnegotiationCommand:
        if (byte == kIac) {
          state_ = State::Subnegotiation;  // a 0xFF inside it
        } else if (byte == kSubnegotiationEnd) {
          state_ = State::Data;
        } else {
          // A command without its SE: the subnegotiation ended before it.
          state_ = State::Command;
          Take(std::string_view(&ch, 1), data);
        }
        break;
    }
  }
}

void AppendTelnetData(std::string_view bytes, std::string& out) {
  for (const char ch : bytes) {
    out.push_back(ch);
    if (static_cast<std::uint8_t>(ch) == kIac) out.push_back(ch);
  }
}

}  // namespace tyx
