/*
 * Runs the server's side of the rlogin start. TakeRloginStart waits for one byte at a time and
 * feeds it to RloginHandshake, which gathers a field until its NUL and then stores it. The third
 * field completes the start, and only then is the answering NUL sent. Feeding stops at Done or
 * Refused; a handshake object serves one start.
 */
#include "hosts/door/rlogin.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>

#include "machine/escaped_text.h"

namespace tyx {

namespace {

constexpr std::size_t kMaxTerminalType = 40;  // as telnet's
constexpr const char* kFieldNames[] = {"the client's user name", "the server's user name", "the terminal"};

void TakeTerminal(const std::string& field, RloginStart& start) {
  const std::size_t slash = field.rfind('/');
  // Without a slash the whole field is the type and the speed stays 0; with several, the last one
  // divides.
  const std::string type = field.substr(0, slash);
  for (const char ch : type) {
    if (ch > ' ' && ch < 0x7F && start.terminalType.size() < kMaxTerminalType) start.terminalType.push_back(ch);
  }
  if (slash == std::string::npos) return;
  int speed = 0;
  for (const char ch : field.substr(slash + 1)) {
    // Tested before the multiplication, so `speed` is at most 10000000 there and the result at
    // most 100000009, which fits an int. Leaving early keeps start.speed at 0 while the type is
    // kept.
    if (ch < '0' || ch > '9' || speed > 10000000) return;
    speed = speed * 10 + (ch - '0');
  }
  start.speed = speed;
}

}  // namespace

RloginHandshake::Status RloginHandshake::Refuse(std::string why) {
  why_ = std::move(why);
  return Status::Refused;
}

RloginHandshake::Status RloginHandshake::Take(char byte) {
  // A refusal is final: the stored reason makes later bytes refused as well.
  if (!why_.empty()) return Status::Refused;
  if (field_ < 0) {
    if (byte != '\0') return Refuse("the line began with " + QuotedText(std::string(1, byte)) + ", not rlogin's NUL");
    field_ = 0;
    return Status::More;
  }
  if (byte != '\0') {
    if (current_.size() >= kMaxRloginField) {
      return Refuse(std::string(kFieldNames[field_]) + " is longer than " + std::to_string(kMaxRloginField) + " bytes");
    }
    current_.push_back(byte);
    return Status::More;
  }
  switch (field_) {
    case 0:
      start_.clientUser = std::move(current_);
      break;
    case 1:
      start_.serverUser = std::move(current_);
      break;
    default:
      TakeTerminal(current_, start_);
      break;
  }
  // A moved-from string has no specified content, so it is emptied before the next field.
  current_.clear();
  return ++field_ == 3 ? Status::Done : Status::More;
}

RloginStart TakeRloginStart(int socket, std::chrono::steady_clock::time_point deadline) {
  RloginHandshake handshake;
  // A byte at a time: nothing of the caller's typing after the start is
  // taken from the line here.
  for (;;) {
    // Rounded up, so a last fraction of a millisecond is not taken for a deadline already passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) throw std::runtime_error("the rlogin start did not come within the time allowed");
    pollfd ready{socket, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    // After a timeout the check at the top of the loop finds the deadline passed and throws.
    if (polled <= 0) continue;
    char byte = 0;
    const ssize_t n = recv(socket, &byte, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) throw std::runtime_error("the line closed during the rlogin start");
    switch (handshake.Take(byte)) {
      case RloginHandshake::Status::More:
        break;
      case RloginHandshake::Status::Refused:
        throw std::runtime_error("no rlogin start on the line: " + handshake.Why());
      case RloginHandshake::Status::Done: {
        const char nul = '\0';
        if (send(socket, &nul, 1, MSG_NOSIGNAL) != 1) {
          throw std::runtime_error("the line closed during the rlogin start");
        }
        return handshake.Start();
      }
    }
  }
}

}  // namespace tyx
