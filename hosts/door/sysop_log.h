#pragma once
// The sysop's side of a door session: a line when a session starts (where
// the caller came from, on what line), a line when it ends (how, after how
// long, and the report's path when an application was finished), and why a
// door could not start. They go where the sysop reads them and never to
// the caller: the file --log names, and standard error whenever it is not
// the caller's screen (the journal under systemd, a board's log); with
// neither, the system log. Each is one line: outside input in it (a path,
// a name, the program's last line) is escaped as every message is.
#include <chrono>
#include <string>

namespace tyx {

// How a session ended, for its last line.
enum class SessionEndWay {
  Quit,      // Q at the menu
  HangUp,    // the line went (end of file, a reset, a line that took nothing)
  Signal,    // SIGHUP or SIGTERM
  Idle,      // the idle limit
  TimeUp,    // the caller's time on the board
  Break,     // the caller's own Ctrl-C (Ctrl-Break)
  Error,     // the program ended with a runtime or internal error
};

struct SessionEnd {
  SessionEndWay way = SessionEndWay::Quit;
  std::chrono::milliseconds length{0};
  std::string report;  // the path of the report finished this session, empty when none
  std::string detail;  // the line's end reason, or the program's last line (an error, a Ctrl-Break)
  int exitCode = 0;
};

// "session ended after 2 min 5 s: quit, report /var/lib/tyx-apply/2026-12-17T101502Z-Zark/apply.nfo".
std::string SessionEndLine(const SessionEnd& end);

// "session started: a caller from 127.0.0.1 port 50514 on a telnet socket".
// `from` is the caller's address or empty when unknown, `line` the line's
// kind in words, `details` more of it (the alias, the terminal), or empty.
std::string SessionStartLine(const std::string& from, const std::string& line, const std::string& details);

// Where the caller came from: the peer of `fd` when it is a socket, else
// what inetd, xinetd or systemd left in the environment (REMOTE_ADDR,
// REMOTE_HOST), else empty.
std::string CallerAddress(int fd);

class SysopLog {
 public:
  // `fileFd` is the --log file opened for appending (owned; -1 for none),
  // `callerFd` the caller's line (-1 when there is none), `name` what every
  // line starts with ("tyx-apply", "tyx-apply: node 3").
  SysopLog(int fileFd, int callerFd, std::string name);
  ~SysopLog();
  SysopLog(const SysopLog&) = delete;
  SysopLog& operator=(const SysopLog&) = delete;

  void SetName(std::string name) { name_ = std::move(name); }
  // One line; control characters and invalid bytes escaped.
  void Write(const std::string& text) const;

 private:
  int fileFd_;
  bool toStandardError_;
  std::string name_;
};

}  // namespace tyx
