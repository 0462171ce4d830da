// A telnet client's bytes through the door's server side, cut into reads
// anywhere: the same data, replies, window size and terminal type whatever
// the cuts; replies only ever well-formed commands; and a client that
// agrees with where the negotiation stands gets no answer (no loops).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/door/telnet.h"

namespace {

struct Outcome {
  std::string data;
  std::string replies;
};

Outcome Serve(tyx::TelnetServer& server, std::string_view bytes, std::size_t step) {
  Outcome outcome;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    tyx::TelnetInput input;
    server.Take(bytes.substr(at, step), input);
    if (input.data.size() > step) std::abort();
    outcome.data += input.data;
    outcome.replies += input.replies;
  }
  return outcome;
}

// Replies are option commands and the one terminal-type request.
void CheckWellFormed(std::string_view replies) {
  static const std::string kTypeRequest = "\xFF\xFA\x18\x01\xFF\xF0";
  while (!replies.empty()) {
    if (replies.substr(0, kTypeRequest.size()) == kTypeRequest) {
      replies.remove_prefix(kTypeRequest.size());
      continue;
    }
    if (replies.size() < 3 || static_cast<std::uint8_t>(replies[0]) != 255 ||
        static_cast<std::uint8_t>(replies[1]) < 251) {
      std::abort();
    }
    replies.remove_prefix(3);
  }
}

// A client that agrees with where every option stands: DO for what the
// server does, DONT for the rest; WILL for what it wants the client to do
// and has, WONT for the rest.
std::string Agreement(const tyx::TelnetServer& server) {
  std::string out;
  for (int option = 0; option < 256; ++option) {
    const auto o = static_cast<std::uint8_t>(option);
    out += std::string("\xFF") + static_cast<char>(server.OursOn(o) ? 253 : 254) + static_cast<char>(o);
    out += std::string("\xFF") + static_cast<char>(server.TheirsOn(o) ? 251 : 252) + static_cast<char>(o);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  const std::size_t step = 1 + data[0] % 13;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  tyx::TelnetServer whole;
  const std::string opening = whole.Opening();
  const Outcome all = Serve(whole, bytes, bytes.size() + 1);
  tyx::TelnetServer cut;
  cut.Opening();
  const Outcome pieces = Serve(cut, bytes, step);
  if (pieces.data != all.data || pieces.replies != all.replies) std::abort();
  if (cut.Window() != whole.Window() || cut.TerminalType() != whole.TerminalType()) std::abort();
  if (all.data.size() > bytes.size()) std::abort();
  if (whole.TerminalType().size() > 40) std::abort();
  CheckWellFormed(all.replies);

  // Agreement with where the negotiation stands ends it: the server answers
  // no answer, so it never starts a loop.
  if (whole.BetweenCommands()) {
    tyx::TelnetInput agreed;
    whole.Take(Agreement(whole), agreed);
    if (!agreed.replies.empty()) std::abort();
  }
  return 0;
}
