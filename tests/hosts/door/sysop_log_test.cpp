// The sysop's lines: one per way a session ends, the start, and where they
// go (the --log file stamped with the time, standard error when it is not
// the caller's line), each one line whatever outside input is in it.
#include "hosts/door/sysop_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>

namespace tyx::testing {
namespace {

using namespace std::chrono_literals;

// A length under a minute is told in seconds, under an hour in minutes and seconds, and from an
// hour on in hours and minutes with the seconds dropped: 7300 s is 2 h 1 min 40 s and reads "2 h 1
// min".
TEST(SysopLog, OneLinePerWayASessionEnds) {
  const std::string report = "/var/lib/tyx-apply/2026-12-17T101502Z-Zark/apply.nfo";
  const struct {
    // In order: the way, the time it lasted, the report's path (empty when no application was
    // finished), the reason or message, and the exit code, which appears in the line for an error
    // alone.
    SessionEnd end;
    std::string line;
  } cases[] = {
      {{SessionEndWay::Quit, 42s, "", "", 0}, "session ended after 42 s: quit"},
      {{SessionEndWay::Quit, 125s, report, "", 0},
       "session ended after 2 min 5 s: finished and quit, report \"" + report + "\""},
      {{SessionEndWay::HangUp, 3s, "", "the caller's line has gone", 255},
       "session ended after 3 s: hang-up (the caller's line has gone)"},
      {{SessionEndWay::HangUp, 7300s, report, "the caller's line took nothing for a minute", 255},
       "session ended after 2 h 1 min: hang-up (the caller's line took nothing for a minute); an application was "
       "finished, report \"" + report + "\""},
      {{SessionEndWay::Signal, 1s, "", "a signal ended the session", 255},
       "session ended after 1 s: ended by a signal (SIGHUP or SIGTERM)"},
      {{SessionEndWay::Idle, 300s, "", "the caller was idle too long", 255},
       "session ended after 5 min 0 s: idle (the caller was idle too long)"},
      {{SessionEndWay::TimeUp, 600s, "", "the caller's time is up", 255},
       "session ended after 10 min 0 s: time (the caller's time is up)"},
      {{SessionEndWay::Break, 9s, "", "^C", 255}, "session ended after 9 s: Ctrl-Break \"^C\""},
      {{SessionEndWay::Error, 90s, "", "Runtime error 101 at 0001:0105.", 101},
       "session ended after 1 min 30 s: error: \"Runtime error 101 at 0001:0105.\" (exit 101)"},
  };
  for (const auto& c : cases) EXPECT_EQ(SessionEndLine(c.end), c.line);
}

TEST(SysopLog, TheStartSaysWhereTheCallerCameFrom) {
  EXPECT_EQ(SessionStartLine("127.0.0.1 port 5000", "a connection of its own (telnet)", "terminal XTERM, 80x25 UTF-8"),
            "session started: a caller from 127.0.0.1 port 5000 on a connection of its own (telnet), terminal XTERM, "
            "80x25 UTF-8");
  EXPECT_EQ(SessionStartLine("", "standard input and output", ""),
            "session started: a caller from an address not known on standard input and output");

  // A socket's peer; without one, what inetd or systemd put in the
  // environment, quoted.
  int ends[2];
  // A Unix socket pair has a peer without an internet address, so the lookup has to fall back on
  // the environment.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  // The raw escape byte must come out as the four characters \x1b, or the caller's text could
  // drive the sysop's terminal.
  setenv("REMOTE_ADDR", "203.0.113.9\x1b[2J", 1);
  setenv("REMOTE_PORT", "4711", 1);
  EXPECT_EQ(CallerAddress(ends[0]), "\"203.0.113.9\\x1b[2J\" port \"4711\"");
  // The variables belong to the whole process: left set, they would answer for the descriptor -1
  // below and leak into other tests.
  unsetenv("REMOTE_ADDR");
  unsetenv("REMOTE_PORT");
  EXPECT_EQ(CallerAddress(-1), "");
  close(ends[0]);
  close(ends[1]);
}

TEST(SysopLog, LinesGoToTheFileAndToStandardErrorUnlessItIsTheCallers) {
  char path[] = "/tmp/tyx-sysop-log-XXXXXX";
  // mkstemp writes the chosen name over the X's, so the path is a writable array, and unlink at
  // the end uses the filled-in name.
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  int caller[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, caller), 0);
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  const int standardError = dup(STDERR_FILENO);
  {
    dup2(errors[1], STDERR_FILENO);
    // Duplicates share one file offset, so the second log's line lands after this one, and the
    // test keeps its own descriptor to read back with.
    SysopLog apart(dup(file), caller[0], "tyx-apply: node 2");
    apart.Write("a line\nand a planted one");
    // Standard error the caller's own line: only the file.
    dup2(caller[0], STDERR_FILENO);
    SysopLog shared(dup(file), caller[0], "tyx-apply");
    shared.Write("unseen by the caller");
    dup2(standardError, STDERR_FILENO);
  }
  // Standard error no longer points at the pipe, so closing this end lets the read meet the end of
  // the file, not block, if no line was written.
  close(errors[1]);
  char said[256] = {};
  EXPECT_EQ(std::string(said, static_cast<std::size_t>(read(errors[0], said, sizeof said))),
            "tyx-apply: node 2: a line\\x0aand a planted one\n");
  char toCaller[64] = {};
  EXPECT_EQ(recv(caller[1], toCaller, sizeof toCaller, MSG_DONTWAIT), -1) << "the caller read the sysop's line";
  std::string logged(512, '\0');
  // The shared offset stands at the end after the writes; pread reads from 0 regardless.
  logged.resize(static_cast<std::size_t>(pread(file, logged.data(), logged.size(), 0)));
  const std::string stamp = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ ";
  EXPECT_TRUE(std::regex_match(logged, std::regex(stamp + "tyx-apply: node 2: a line\\\\x0aand a planted one\n" + stamp +
                                                  "tyx-apply: unseen by the caller\n")))
      << logged;
  for (const int fd : {file, caller[0], caller[1], errors[0], standardError}) close(fd);
  unlink(path);
}

}  // namespace
}  // namespace tyx::testing
