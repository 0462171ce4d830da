/*
 * Splits a telnet byte stream into typed data and commands, and works out the server's answers to
 * the commands. TelnetServer::Take runs each read through the filter, which appends data and
 * collects commands in order of arrival; Answer and Subnegotiated then go through them and append
 * replies. Parser and option states live on between calls, so reads must be passed in the order
 * they came. Nothing here touches a socket: the caller has to send Opening's bytes and the
 * replies.
 */
#include "hosts/door/telnet.h"

#include <algorithm>

namespace tyx {

using namespace telnet;

namespace {

constexpr char kCtrlC = 0x03;
constexpr std::size_t kMaxTerminalType = 40;  // the longest name terminal types have

// Also starts a subnegotiation when the verb is kSubnegotiationBegin; the caller then adds the
// payload and IAC SE.
std::string Command(std::uint8_t verb, std::uint8_t option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// The options the server does itself, and those it wants the client to do.
bool Offered(std::uint8_t option) { return option == kEcho || option == kSuppressGoAhead || option == kBinary; }
// Echo is not among them, so a client offering to echo is answered DONT.
bool Wanted(std::uint8_t option) {
  return option == kSuppressGoAhead || option == kBinary || option == kWindowSize || option == kTerminalType;
}

}  // namespace

void TelnetFilter::Take(std::string_view bytes, std::string& data) { Take(bytes, data, nullptr); }

void TelnetFilter::Take(std::string_view bytes, std::string& data, std::vector<TelnetCommand>& commands) {
  Take(bytes, data, &commands);
}

void TelnetFilter::Take(std::string_view bytes, std::string& data, std::vector<TelnetCommand>* commands) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (state_ == State::Data || state_ == State::Subnegotiation) {
      // Up to the next IAC at once: the caller's data, or a
      // subnegotiation's bytes. A flood is read a run at a time.
      const std::size_t iac = std::min(bytes.find(static_cast<char>(kIac), at), bytes.size());
      // Without a further IAC, find gives npos and min turns that into the end of the bytes. The
      // run is empty when an IAC comes first.
      const std::string_view run = bytes.substr(at, iac - at);
      if (state_ == State::Data) {
        data.append(run);
      } else {
        KeepSubnegotiated(run);
      }
      at = iac;
      if (at == bytes.size()) return;
    }
    // From Data or Subnegotiation this byte is the IAC itself; in the other states it is the next
    // byte of a command. So 'a' FF FF 'b' gives the run 'a', two single steps that yield one FF,
    // and the run 'b'.
    TakeByte(bytes[at++], data, commands);
  }
}

void TelnetFilter::KeepSubnegotiated(std::string_view run) {
  // Counting goes on after the payload is dropped, so the end still knows it was too long: 1024
  // bytes are kept, one more discards them all. The swap with an empty string gives the memory
  // back, which clear() need not do.
  subnegotiated_ += run.size();
  if (subnegotiated_ > kMaxSubnegotiation) {
    // Longer than any option's: dropped whole, and none of it kept.
    if (!payload_.empty()) std::string().swap(payload_);
    return;
  }
  payload_.append(run);
}

void TelnetFilter::TakeByte(char ch, std::string& data, std::vector<TelnetCommand>* commands) {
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
      // Set first, so a two-byte command with no branch below just disappears and data follows it.
      state_ = State::Data;
      if (byte == kIac) {
        data.push_back(ch);
      } else if (byte >= kWill) {
        // IAC itself was handled above, so only the four verbs 251 to 254 get here, and each needs
        // its option byte.
        state_ = State::Option;
        verb_ = byte;
      } else if (byte == kSubnegotiationBegin) {
        state_ = State::Subnegotiation;
        // Without this, one oversized subnegotiation would make the next ones count as too long as
        // well.
        subnegotiated_ = 0;
        payload_.clear();
      } else if (byte == kInterruptProcess) {
        data.push_back(kCtrlC);
      }
      break;
    case State::Option:
      state_ = State::Data;
      if (commands) commands->push_back({verb_, byte, {}});
      break;
    case State::Subnegotiation:
      if (byte == kIac) {
        state_ = State::SubnegotiationCommand;
      } else {
        KeepSubnegotiated(std::string_view(&ch, 1));
      }
      break;
    case State::SubnegotiationCommand:
      if (byte == kIac) {
        state_ = State::Subnegotiation;  // a 0xFF inside it
        KeepSubnegotiated(std::string_view(&ch, 1));
      } else if (byte == kSubnegotiationEnd) {
        state_ = State::Data;
        // The payload is empty for IAC SB IAC SE, which has no option byte to read, and for one
        // that was too long.
        if (commands && !payload_.empty() && subnegotiated_ <= kMaxSubnegotiation) {
          commands->push_back({kSubnegotiationBegin, static_cast<std::uint8_t>(payload_[0]), payload_.substr(1)});
        }
        payload_.clear();
      } else {
        // A command without its SE: the subnegotiation ended before it.
        state_ = State::Command;
        payload_.clear();
        // The byte is read again as the command after an IAC, so IAC SB 24 IAC WILL 1 still
        // delivers WILL for option 1.
        TakeByte(ch, data, commands);
      }
      break;
  }
}

void AppendTelnetData(std::string_view bytes, std::string& out) {
  for (const char ch : bytes) {
    out.push_back(ch);
    if (static_cast<std::uint8_t>(ch) == kIac) out.push_back(ch);
  }
}

TelnetServer::TelnetServer() {
  ours_.fill(Side::No);
  theirs_.fill(Side::No);
}

// WantYes records that a request is on its way: the client's DO or WILL then counts as the answer
// and gets no reply.
std::string TelnetServer::Opening() {
  std::string out;
  for (const std::uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
    ours_[option] = Side::WantYes;
    out += Command(kWill, option);
  }
  for (const std::uint8_t option : {kSuppressGoAhead, kBinary, kWindowSize, kTerminalType}) {
    theirs_[option] = Side::WantYes;
    out += Command(kDo, option);
  }
  return out;
}

void TelnetServer::Take(std::string_view bytes, TelnetInput& input) {
  // The filter appends, so commands left from the last read would be answered twice.
  commands_.clear();
  filter_.Take(bytes, input.data, commands_);
  for (const TelnetCommand& command : commands_) {
    negotiated_ = true;
    if (command.verb == kSubnegotiationBegin) {
      Subnegotiated(command, input);
    } else {
      Answer(command, input);
    }
  }
}

void TelnetServer::TheyWill(std::uint8_t option, TelnetInput& input) {
  theirs_[option] = Side::Yes;
  // Asked once per session, even if the client turns the option off and on again. The request is
  // FF FA 18 01 FF F0.
  if (option == kTerminalType && !terminalTypeAsked_) {
    terminalTypeAsked_ = true;
    input.replies += Command(kSubnegotiationBegin, kTerminalType);
    input.replies.push_back(static_cast<char>(kTerminalTypeSend));
    input.replies += {static_cast<char>(kIac), static_cast<char>(kSubnegotiationEnd)};
  }
}

// A reply is due only when the client starts a change or offers something unwanted. After Opening,
// DO ECHO finds WantYes and just becomes Yes; a repeated DO finds Yes and changes nothing.
void TelnetServer::Answer(const TelnetCommand& command, TelnetInput& input) {
  const std::uint8_t option = command.option;
  Side& theirs = theirs_[option];
  Side& ours = ours_[option];
  switch (command.verb) {
    case kWill:
      if (theirs == Side::No) {
        if (Wanted(option)) {
          input.replies += Command(kDo, option);
          TheyWill(option, input);
        } else {
          input.replies += Command(kDont, option);
        }
      } else if (theirs == Side::WantYes) {
        TheyWill(option, input);
      } else if (theirs == Side::WantNo) {
        theirs = Side::No;  // a DONT answered by WILL: the client is wrong; stay off
      }
      break;
    case kWont:
      // A WONT in the WantYes state refuses our own DO, so it is an answer and gets none back.
      if (theirs == Side::Yes) input.replies += Command(kDont, option);
      theirs = Side::No;
      break;
    case kDo:
      if (ours == Side::No) {
        if (Offered(option)) {
          ours = Side::Yes;
          input.replies += Command(kWill, option);
        } else {
          input.replies += Command(kWont, option);
        }
      } else if (ours == Side::WantYes) {
        ours = Side::Yes;
      } else if (ours == Side::WantNo) {
        ours = Side::No;
      }
      break;
    case kDont:
      if (ours == Side::Yes) input.replies += Command(kWont, option);
      ours = Side::No;
      break;
    default:
      break;
  }
}

void TelnetServer::Subnegotiated(const TelnetCommand& command, TelnetInput& input) {
  const std::string& payload = command.payload;
  if (command.option == kWindowSize) {
    if (payload.size() != 4) return;
    const auto at = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(payload[i])); };
    // High byte first: 00 50 00 18 gives 80 columns and 24 rows. The cast in `at` keeps a byte
    // such as 0xC8 at 200 instead of -56 where char is signed.
    const WindowSize size{at(0) * 256 + at(1), at(2) * 256 + at(3)};
    if (size.columns == 0 || size.rows == 0) return;  // the client does not know it
    window_ = size;
    input.windowSize = size;
  } else if (command.option == kTerminalType) {
    // The first usable type stays for the session; later ones are ignored.
    if (payload.empty() || static_cast<std::uint8_t>(payload[0]) != kTerminalTypeIs || !terminalType_.empty()) return;
    std::string type;
    for (std::size_t i = 1; i < payload.size() && type.size() < kMaxTerminalType; ++i) {
      const char ch = payload[i];
      // Drops spaces, control characters and bytes from 0x80 up, whether char is signed or not.
      // "VT 100" becomes "VT100", and the length limit counts only kept characters.
      if (ch > ' ' && ch < 0x7F) type.push_back(ch);
    }
    if (type.empty()) return;
    terminalType_ = type;
    input.terminalTypeTold = true;
  }
}

}  // namespace tyx
