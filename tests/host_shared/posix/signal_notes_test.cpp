// The signals a terminal or door host lives with: noted and woken on, never
// acted on in the handler; and what a crash puts back before it ends the
// process.
#include "host_shared/posix/signal_notes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <cstring>
#include <optional>
#include <string>

#include "host_shared/posix/crash_restore.h"
#include "host_shared/posix/raw_modes.h"
#include "tests/support/default_signals.h"

namespace tyx {
namespace {

// Waits for the child; the signal that ended it, or -1 when none did.
int DeathSignal(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return -1;
  return WTERMSIG(status);
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

TEST(SignalNotes, NotesWakeAndForgetAllButAHangUp) {
  // As a program started from a terminal finds them, whatever this test inherited.
  const testing::SentSignalsByDefault byDefault;
  SignalNotes notes;
  EXPECT_FALSE(Readable(notes.WakeFd()));
  ::raise(SIGINT);
  EXPECT_TRUE(Readable(notes.WakeFd()));
  notes.DrainWake();
  EXPECT_FALSE(Readable(notes.WakeFd()));
  EXPECT_TRUE(notes.Take().interrupt);
  EXPECT_FALSE(notes.Take().interrupt);

  ::raise(SIGTERM);
  EXPECT_TRUE(notes.HangUpNoted());
  EXPECT_TRUE(notes.Take().hangUp);
  EXPECT_TRUE(notes.Take().hangUp) << "a hang-up is never forgotten";

  // Without job control a resize is the default's business: ignored.
  ::raise(SIGWINCH);
  EXPECT_FALSE(notes.Take().resized);
}

TEST(SignalNotes, JobControlAddsResizesAndWhatTheCallerIgnoredStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGHUP, &ignore, &before);
  {
    SignalNotes notes({.jobControl = true, .brokenPipeAsError = true});
    ::raise(SIGWINCH);
    EXPECT_TRUE(notes.Take().resized);
    ::raise(SIGHUP);  // nohup: neither noted nor deadly
    EXPECT_FALSE(notes.Take().hangUp);
    ::raise(SIGPIPE);  // a closed line is an error of the write, not a death
  }
  struct sigaction after {};
  ::sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL) << "SIGPIPE is given back";
  ::sigaction(SIGHUP, &before, nullptr);
}

// A child crashes with a terminal in raw modes and a line made non-blocking;
// what the parent finds afterwards is what the child found. A door's line
// has no bytes to send and may have no modes.
TEST(CrashRestore, ACrashPutsBackWhatWasFoundThenDiesOfItsSignal) {
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "a terminal: bytes, modes and flags" : "a line: flags alone");
    int controller = -1;
    int tty = -1;
    ASSERT_EQ(::openpty(&controller, &tty, nullptr, nullptr, nullptr), 0);
    termios found{};
    ASSERT_EQ(::tcgetattr(tty, &found), 0);
    int line[2];
    ASSERT_EQ(::pipe(line), 0);
    const int foundFlags = ::fcntl(line[0], F_GETFL);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing::TakeSentSignalsByDefault();  // as a process started from a terminal finds them
      CrashRestore crash;
      if (terminal) {
        crash.Install({.bytesFd = tty, .bytes = "left", .modesFd = tty, .modes = found, .flagsOf = {line[0]}});
        const termios raw = RawModes(found);
        ::tcsetattr(tty, TCSANOW, &raw);
      } else {
        crash.Install({.bytesFd = -1, .bytes = {}, .modesFd = -1, .modes = std::nullopt, .flagsOf = {line[0], line[1]}});
      }
      ::fcntl(line[0], F_SETFL, foundFlags | O_NONBLOCK);
      crash.Arm(true);
      ::raise(SIGQUIT);
      ::_exit(0);  // not reached
    }
    ASSERT_EQ(DeathSignal(child), SIGQUIT);

    termios now{};
    ASSERT_EQ(::tcgetattr(tty, &now), 0);
    EXPECT_EQ(now.c_lflag, found.c_lflag);
    EXPECT_EQ(now.c_iflag, found.c_iflag);
    EXPECT_EQ(::fcntl(line[0], F_GETFL), foundFlags);
    char bytes[16] = {};
    ::fcntl(controller, F_SETFL, O_NONBLOCK);
    const ssize_t n = ::read(controller, bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0), terminal ? "left" : "");
    for (int fd : {controller, tty, line[0], line[1]}) ::close(fd);
  }
}

// Every signal whose default ends the process puts the terminal back first
// and then ends it as the signal would have.
TEST(CrashRestore, EverySignalThatWouldEndTheProcessRestoresFirst) {
  int controller = -1;
  int tty = -1;
  ASSERT_EQ(::openpty(&controller, &tty, nullptr, nullptr, nullptr), 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(tty, &found), 0);
  for (const int signal : CrashRestore::Signals()) {
    SCOPED_TRACE(::strsignal(signal));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(signal, SIG_DFL);  // as a process starts (a sanitizer's own handler aside)
      CrashRestore crash;
      crash.Install({.bytesFd = tty, .bytes = "!", .modesFd = tty, .modes = found, .flagsOf = {}});
      const termios raw = RawModes(found);
      ::tcsetattr(tty, TCSANOW, &raw);
      crash.Arm(true);
      ::raise(signal);
      ::_exit(0);  // not reached
    }
    ASSERT_EQ(DeathSignal(child), signal);
    termios now{};
    ASSERT_EQ(::tcgetattr(tty, &now), 0);
    EXPECT_EQ(now.c_lflag, found.c_lflag);
    char byte = 0;
    EXPECT_EQ(::read(controller, &byte, 1), 1);
    EXPECT_EQ(byte, '!');
  }
  ::close(controller);
  ::close(tty);
}

void CountSignal(int) {}

// A signal the process handles itself (a profiler's SIGPROF, a SIGUSR1 of
// its own) does not end it, so the crash restore leaves it alone.
TEST(CrashRestore, ASignalSomeoneElseHandlesStaysTheirs) {
  struct sigaction own {};
  own.sa_handler = CountSignal;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGUSR1, &own, &before);
  {
    CrashRestore crash;
    crash.Install({.bytesFd = -1, .bytes = {}, .modesFd = -1, .modes = std::nullopt, .flagsOf = {}});
    struct sigaction now {};
    ::sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, CountSignal);
  }
  ::sigaction(SIGUSR1, &before, nullptr);
}

// A board's telnet socket, made non-blocking and without Nagle's delay by
// the door, is as the board left it after SIGQUIT.
TEST(CrashRestore, SigquitPutsTheSocketBackAsTheBoardLeftIt) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  const int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int line = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(line, 0);
  const int foundFlags = ::fcntl(line, F_GETFL);
  ASSERT_FALSE(foundFlags & O_NONBLOCK);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    testing::TakeSentSignalsByDefault();  // as a process started from a board finds them
    CrashRestore crash;
    crash.Install({.bytesFd = line, .bytes = {}, .modesFd = -1, .modes = std::nullopt, .flagsOf = {line},
                   .noDelayFd = line, .noDelay = 0});
    ::fcntl(line, F_SETFL, foundFlags | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(line, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    crash.Arm(true);
    ::raise(SIGQUIT);
    ::_exit(0);  // not reached
  }
  ASSERT_EQ(DeathSignal(child), SIGQUIT);
  EXPECT_EQ(::fcntl(line, F_GETFL), foundFlags);
  int noDelay = -1;
  socklen_t size = sizeof noDelay;
  ASSERT_EQ(::getsockopt(line, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
  EXPECT_EQ(noDelay, 0);
  for (int fd : {line, caller, listener}) ::close(fd);
}

}  // namespace
}  // namespace tyx
