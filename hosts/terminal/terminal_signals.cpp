/*
 * Turns asynchronous signals into flags that ordinary code can poll, and gives the terminal its
 * modes back when the process crashes. NoteSignal sets a flag and then writes a byte to the wake
 * pipe; the waiting code sees the pipe readable, empties it with DrainWake and collects the flags
 * with Take. Drain before taking: a signal landing between a Take and a later drain would keep its
 * flag but lose its wake-up. Flags, wake descriptor and crash data are global, so one object of
 * each class at a time can own them.
 */
#include "hosts/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host.h"

namespace tyx {

namespace {

// Handlers can reach only what lives at namespace scope.
std::atomic<int> gWakeFd{-1};
volatile sig_atomic_t gHangUp = 0;
volatile sig_atomic_t gInterrupt = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gContinued = 0;

void NoteSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGHUP:
    case SIGTERM:
      gHangUp = 1;
      break;
    case SIGINT:
      gInterrupt = 1;
      break;
    case SIGWINCH:
      gResized = 1;
      break;
    case SIGTSTP:
      gSuspend = 1;
      break;
    case SIGCONT:
      gContinued = 1;
      break;
    default:
      break;
  }
  // The flag is already set when the byte goes out, so a woken reader finds it. A full pipe makes
  // the non-blocking write fail, which loses nothing: the pipe is readable already.
  const int fd = gWakeFd.load();
  if (fd >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

constexpr std::array<int, 6> kNotedSignals = {SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array<int, 6> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

struct sigaction NotingAction() {
  struct sigaction noted {};
  noted.sa_handler = NoteSignal;
  sigemptyset(&noted.sa_mask);
  noted.sa_flags = SA_RESTART;
  return noted;
}

// What a crash must undo, kept where a signal handler may use it.
struct CrashState {
  volatile sig_atomic_t armed = 0;
  int ttyFd = -1;
  termios modes{};
  char bytes[256] = {};
  std::size_t length = 0;
  std::array<struct sigaction, kFatalSignals.size()> previous{};
};
CrashState gCrash;

void RestoreOnCrash(int signal) {
  if (gCrash.armed) {
    // Cleared first, so a second crash signal during the restore does not start it again.
    gCrash.armed = 0;
    [[maybe_unused]] const ssize_t n = write(gCrash.ttyFd, gCrash.bytes, gCrash.length);
    tcsetattr(gCrash.ttyFd, TCSANOW, &gCrash.modes);
  }
  // The signal is blocked while its own handler runs, so raise leaves it pending; it is delivered
  // on return, under the earlier action put back here.
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal) sigaction(signal, &gCrash.previous[i], nullptr);
  }
  raise(signal);
}

}  // namespace

TerminalSignals::TerminalSignals() {
  if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw HostUnavailable(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  Install();
}

TerminalSignals::~TerminalSignals() {
  Uninstall();
  for (int fd : wakeFds_) {
    if (fd >= 0) close(fd);
  }
}

void TerminalSignals::Install() {
  gWakeFd.store(wakeFds_[1]);
  gHangUp = 0;
  gInterrupt = 0;
  gResized = 0;
  gSuspend = 0;
  gContinued = 0;
  const struct sigaction noted = NotingAction();
  for (std::size_t i = 0; i < kNotedSignals.size(); ++i) {
    const int signal = kNotedSignals[i];
    // Saved even for a signal that is then skipped, because Uninstall puts back all six.
    sigaction(signal, nullptr, &previous_[i]);
    const bool mayIgnore = signal != SIGWINCH && signal != SIGCONT;
    if (mayIgnore && previous_[i].sa_handler == SIG_IGN) continue;
    sigaction(signal, &noted, nullptr);
  }
  installed_ = true;
}

void TerminalSignals::Uninstall() {
  if (!installed_) return;
  for (std::size_t i = 0; i < kNotedSignals.size(); ++i) sigaction(kNotedSignals[i], &previous_[i], nullptr);
  installed_ = false;
  gWakeFd.store(-1);
}

void TerminalSignals::DrainWake() {
  char buffer[64];
  while (read(wakeFds_[0], buffer, sizeof buffer) > 0) {
  }
}

NotedSignals TerminalSignals::Take() {
  NotedSignals noted;
  noted.hangUp = gHangUp != 0;
  noted.interrupt = gInterrupt != 0;
  noted.resized = gResized != 0;
  noted.suspend = gSuspend != 0;
  noted.continued = gContinued != 0;
  // Only a flag read as set is cleared, so a signal arriving after its flag read 0 stays for the
  // next call.
  if (noted.interrupt) gInterrupt = 0;
  if (noted.resized) gResized = 0;
  if (noted.suspend) gSuspend = 0;
  if (noted.continued) gContinued = 0;
  return noted;
}

bool TerminalSignals::HangUpNoted() const { return gHangUp != 0; }

void TerminalSignals::StopProcess() {
  // Raise stops the process only under the default action; with NoteSignal in place it would just
  // set a flag.
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  const struct sigaction noted = NotingAction();
  sigaction(SIGTSTP, &noted, nullptr);
  gContinued = 0;
}

void CrashRestore::Install(int ttyFd, const termios& modes, std::string_view bytes) {
  gCrash.ttyFd = ttyFd;
  gCrash.modes = modes;
  // Bytes beyond the buffer are dropped: of 300, the first 256 are kept. The data is complete
  // before the handlers that read it go in.
  gCrash.length = std::min(bytes.size(), sizeof gCrash.bytes);
  std::memcpy(gCrash.bytes, bytes.data(), gCrash.length);
  struct sigaction crash {};
  crash.sa_handler = RestoreOnCrash;
  sigemptyset(&crash.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &crash, &gCrash.previous[i]);
  installed_ = true;
}

void CrashRestore::Uninstall() {
  if (!installed_) return;
  gCrash.armed = 0;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &gCrash.previous[i], nullptr);
  installed_ = false;
}

void CrashRestore::Arm(bool armed) { gCrash.armed = armed ? 1 : 0; }

}  // namespace tyx
