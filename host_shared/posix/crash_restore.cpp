#include "host_shared/posix/crash_restore.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace tyx {

namespace {

// Every signal whose default action ends the process, but for SIGHUP,
// SIGTERM and SIGINT (noted by the host), SIGPIPE and SIGXFSZ (ignored, by
// the signal notes and the platform's start, so the write fails instead)
// and SIGKILL, which nothing can catch; the real-time signals too (their
// numbers are the C library's to say).
constexpr std::array kNamedFatalSignals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGQUIT,   SIGSYS,
                                           SIGTRAP, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF,   SIGVTALRM,
                                           SIGIO,   SIGPWR,  SIGSTKFLT};

// What a crash must undo, kept where a signal handler may use it.
struct CrashState {
  volatile sig_atomic_t armed = 0;
  int bytesFd = -1;
  char bytes[256] = {};
  std::size_t length = 0;
  int modesFd = -1;
  bool modesSaved = false;
  termios modes{};
  std::array<int, 2> flagFds = {-1, -1};
  std::array<int, 2> flags = {-1, -1};
  int noDelayFd = -1;
  int noDelay = -1;
  std::array<struct sigaction, NSIG> previous{};  // by signal number
};
CrashState gCrash;

// Only calls a signal handler may make.
void RestoreNow() {
  if (!gCrash.armed) return;
  gCrash.armed = 0;
  if (gCrash.length > 0) {
    [[maybe_unused]] const ssize_t n = write(gCrash.bytesFd, gCrash.bytes, gCrash.length);
  }
  if (gCrash.modesSaved) tcsetattr(gCrash.modesFd, TCSANOW, &gCrash.modes);
  for (std::size_t i = 0; i < gCrash.flagFds.size(); ++i) {
    if (gCrash.flagFds[i] >= 0 && gCrash.flags[i] >= 0) fcntl(gCrash.flagFds[i], F_SETFL, gCrash.flags[i]);
  }
  if (gCrash.noDelayFd >= 0 && gCrash.noDelay >= 0) {
    setsockopt(gCrash.noDelayFd, IPPROTO_TCP, TCP_NODELAY, &gCrash.noDelay, sizeof gCrash.noDelay);
  }
}

void RestoreOnCrash(int signal) {
  RestoreNow();
  sigaction(signal, &gCrash.previous[signal], nullptr);
  raise(signal);
}

// An exit that skips the host's restore (a library's exit(), a return from
// main past the host) still puts the line back.
void RestoreAtExit() { RestoreNow(); }

}  // namespace

const std::vector<int>& CrashRestore::Signals() {
  static const std::vector<int> signals = [] {
    std::vector<int> all(kNamedFatalSignals.begin(), kNamedFatalSignals.end());
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) all.push_back(signal);
    return all;
  }();
  return signals;
}

void CrashRestore::Install(const CrashUndo& undo) {
  Uninstall();
  static const bool atExit = std::atexit(RestoreAtExit) == 0;
  (void)atExit;
  gCrash.bytesFd = undo.bytesFd;
  gCrash.length = std::min(undo.bytes.size(), sizeof gCrash.bytes);
  if (gCrash.length > 0) std::memcpy(gCrash.bytes, undo.bytes.data(), gCrash.length);
  gCrash.modesFd = undo.modesFd;
  gCrash.modesSaved = undo.modes.has_value();
  if (undo.modes) gCrash.modes = *undo.modes;
  for (std::size_t i = 0; i < gCrash.flagFds.size(); ++i) {
    gCrash.flagFds[i] = i < undo.flagsOf.size() ? undo.flagsOf[i] : -1;
    gCrash.flags[i] = gCrash.flagFds[i] >= 0 ? fcntl(gCrash.flagFds[i], F_GETFL) : -1;
  }
  gCrash.noDelayFd = undo.noDelayFd;
  gCrash.noDelay = undo.noDelay;
  struct sigaction onCrash {};
  onCrash.sa_handler = RestoreOnCrash;
  sigemptyset(&onCrash.sa_mask);
  for (const int signal : Signals()) {
    sigaction(signal, nullptr, &gCrash.previous[signal]);
    // What the caller chose to ignore (nohup-like) stays ignored; a signal
    // someone else handles (a profiler's SIGPROF) does not end the process,
    // but for the crashes, whose handlers (a sanitizer's) end it anyway.
    const bool crash = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL || signal == SIGABRT;
    const auto previous = gCrash.previous[signal].sa_handler;
    if (previous == SIG_IGN || (previous != SIG_DFL && !crash)) continue;
    sigaction(signal, &onCrash, nullptr);
  }
  installed_ = true;
}

void CrashRestore::Uninstall() {
  if (!installed_) return;
  gCrash.armed = 0;
  for (const int signal : Signals()) sigaction(signal, &gCrash.previous[signal], nullptr);
  installed_ = false;
}

void CrashRestore::Arm(bool armed) { gCrash.armed = armed ? 1 : 0; }

}  // namespace tyx
