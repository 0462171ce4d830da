/*
 * Builds the one-line texts that tell the sysop how a door session started and ended, and writes
 * them. The line builders only return strings. SysopLog::Write then puts the log's name in front,
 * escapes control characters and sends the line to the log file, to standard error or to both, and
 * turns to the system log only when it has neither. Where output goes is settled when the SysopLog
 * is made.
 */
#include "hosts/door/sysop_log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "host_shared/posix/same_file.h"
#include "machine/escaped_text.h"

namespace tyx {

namespace {

// Fractions are cut, not rounded, and at most two units are shown: 59999 ms gives "59 s", 125 s
// gives "2 min 5 s", and 3725 s gives "1 h 2 min" with its 5 seconds dropped.
std::string Duration(std::chrono::milliseconds length) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length).count();
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}

std::string Way(const SessionEnd& end) {
  switch (end.way) {
    case SessionEndWay::Quit:
      return end.report.empty() ? "quit" : "finished and quit";
    case SessionEndWay::HangUp:
      return "hang-up (" + end.detail + ")";
    case SessionEndWay::Signal:
      return "ended by a signal (SIGHUP or SIGTERM)";
    case SessionEndWay::Idle:
      return "idle (" + end.detail + ")";
    case SessionEndWay::TimeUp:
      return "time (" + end.detail + ")";
    case SessionEndWay::Break:
      return "Ctrl-Break " + QuotedText(end.detail);
    case SessionEndWay::Error:
      return "error: " + QuotedText(end.detail) + " (exit " + std::to_string(end.exitCode) + ")";
  }
  return "";
}

// A line's time for a file of its own (the journal and the system log
// stamp theirs).
std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The stamp takes 21 characters with its trailing space, plus the closing null.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ ", &utc);
  return text;
}

// What reaches a log stays one line of it: the parts from outside are
// quoted where they are put in, and any control character left is escaped.
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control
    // character, so every UTF-8 letter would be escaped.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      // A newline, 0x0A, becomes the four characters \x0a: 0x0A >> 4 picks '0' and 0x0A & 15 picks
      // 'a'.
      line += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      line.push_back(ch);
    }
  }
  return line;
}

}  // namespace

std::string SessionEndLine(const SessionEnd& end) {
  std::string line = "session ended after " + Duration(end.length) + ": " + Way(end);
  // A report can exist however the session ended. After Quit, Way has already said "finished", so
  // only the path is added.
  if (!end.report.empty()) {
    line += (end.way == SessionEndWay::Quit ? ", report " : "; an application was finished, report ") +
            QuotedText(end.report);
  }
  return line;
}

std::string SessionStartLine(const std::string& from, const std::string& line, const std::string& details) {
  std::string text = "session started: a caller from " + (from.empty() ? std::string("an address not known") : from) +
                     " on " + line;
  if (!details.empty()) text += ", " + details;
  return text;
}

std::string CallerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  char text[INET6_ADDRSTRLEN] = {};
  // This fails on a descriptor that is no connected socket. That case, and a peer of another
  // family such as a Unix socket, goes on to the environment.
  if (fd >= 0 && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    if (peer.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      // The port arrives in network order: without ntohs, 50514 (0xC552) would read as 21189
      // (0x52C5) on a little-endian machine.
      return std::string(text) + " port " + std::to_string(ntohs(in->sin_port));
    }
    if (peer.ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
      inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
      return std::string(text) + " port " + std::to_string(ntohs(in6->sin6_port));
    }
  }
  // Outside input: quoted, so nothing in it reads as part of the line.
  for (const char* name : {"REMOTE_ADDR", "REMOTE_HOST"}) {
    // A variable set to nothing counts as unset, so an empty REMOTE_ADDR still lets REMOTE_HOST
    // answer.
    if (const char* value = std::getenv(name); value && *value) {
      std::string address = QuotedText(value);
      if (const char* port = std::getenv("REMOTE_PORT"); port && *port) address += " port " + QuotedText(port);
      return address;
    }
  }
  return {};
}

// Takes over fileFd. F_GETFD fails when standard error is closed, which rules it out as a target.
SysopLog::SysopLog(int fileFd, int callerFd, std::string name)
    : fileFd_(fileFd),
      toStandardError_(fcntl(STDERR_FILENO, F_GETFD) >= 0 && (callerFd < 0 || !SameFile(STDERR_FILENO, callerFd))),
      name_(std::move(name)) {}

SysopLog::~SysopLog() {
  if (fileFd_ >= 0) close(fileFd_);
}

void SysopLog::Write(const std::string& text) const {
  const std::string line = name_ + ": " + OneLine(text) + "\n";
  if (fileFd_ >= 0) {
    const std::string stamped = UtcNow() + line;
    // One write for stamp and text keeps them together in a file opened for appending. A failed
    // write is ignored, so a full disk does not end the session.
    [[maybe_unused]] const ssize_t n = write(fileFd_, stamped.data(), stamped.size());
  }
  if (toStandardError_) {
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
  }
  if (fileFd_ < 0 && !toStandardError_) {
    // Nowhere else the sysop looks: the system log (the journal, syslog).
    openlog("tyx-apply", LOG_PID, LOG_USER);
    // The precision leaves out the final newline, and the fixed format keeps a percent sign in the
    // text from being read as a conversion.
    syslog(LOG_NOTICE, "%.*s", static_cast<int>(line.size() - 1), line.c_str());
    closelog();
  }
}

}  // namespace tyx
