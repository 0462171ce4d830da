/*
 * Turns signals into flags that ordinary code can poll. Installing saves the previous actions and
 * points the shared wake descriptor at this object's pipe; the handler then sets a flag and writes
 * a byte, which ends a wait on the read end. Flags and descriptor are process-wide, so a second
 * live object would take them over. Drain the pipe before taking the flags: in the other order, a
 * signal between the two loses its byte while its flag waits unseen.
 */
#include "host_shared/posix/signal_notes.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "machine/host.h"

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
  // The interrupted code may be about to read errno, which write can change.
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
  const int fd = gWakeFd.load();
  if (fd >= 0) {
    const char byte = 0;
    // A full pipe drops the byte, which costs nothing: it is already readable then.
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

constexpr std::array<int, 6> kNotedSignals = {SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
// Only the first three unless job control is asked for.
constexpr std::size_t kAlwaysNoted = 3;

struct sigaction NotingAction() {
  struct sigaction noted {};
  noted.sa_handler = NoteSignal;
  sigemptyset(&noted.sa_mask);
  noted.sa_flags = SA_RESTART;
  return noted;
}

}  // namespace

SignalNotes::SignalNotes(SignalNotesSettings settings) : settings_(settings) {
  if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw HostUnavailable(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  Install();
}

SignalNotes::~SignalNotes() {
  Uninstall();
  for (int fd : wakeFds_) {
    if (fd >= 0) close(fd);
  }
}

std::size_t SignalNotes::NotedCount() const { return settings_.jobControl ? kNotedSignals.size() : kAlwaysNoted; }

void SignalNotes::Install() {
  // Descriptor and flags come before the handlers, else an early signal would be wiped or wake
  // nobody.
  gWakeFd.store(wakeFds_[1]);
  gHangUp = 0;
  gInterrupt = 0;
  gResized = 0;
  gSuspend = 0;
  gContinued = 0;
  const struct sigaction noted = NotingAction();
  for (std::size_t i = 0; i < NotedCount(); ++i) {
    const int signal = kNotedSignals[i];
    sigaction(signal, nullptr, &previous_[i]);
    // SIGWINCH and SIGCONT are noted even if they were ignored before.
    const bool mayIgnore = signal != SIGWINCH && signal != SIGCONT;
    if (mayIgnore && previous_[i].sa_handler == SIG_IGN) continue;
    sigaction(signal, &noted, nullptr);
  }
  if (settings_.brokenPipeAsError) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe_);
  }
  installed_ = true;
}

void SignalNotes::Uninstall() {
  if (!installed_) return;
  for (std::size_t i = 0; i < NotedCount(); ++i) sigaction(kNotedSignals[i], &previous_[i], nullptr);
  if (settings_.brokenPipeAsError) sigaction(SIGPIPE, &previousPipe_, nullptr);
  installed_ = false;
  gWakeFd.store(-1);
}

void SignalNotes::DrainWake() {
  char buffer[64];
  // The pipe does not block, so once empty it ends the loop with an error.
  while (read(wakeFds_[0], buffer, sizeof buffer) > 0) {
  }
}

NotedSignals SignalNotes::Take() {
  NotedSignals noted;
  noted.hangUp = gHangUp != 0;
  noted.interrupt = gInterrupt != 0;
  noted.resized = gResized != 0;
  noted.suspend = gSuspend != 0;
  noted.continued = gContinued != 0;
  // Clearing only flags seen set keeps a signal that lands after its flag was read as 0.
  if (noted.interrupt) gInterrupt = 0;
  if (noted.resized) gResized = 0;
  if (noted.suspend) gSuspend = 0;
  if (noted.continued) gContinued = 0;
  return noted;
}

bool SignalNotes::HangUpNoted() const { return gHangUp != 0; }

void SignalNotes::StopProcess() {
  // Only the default action stops the process; raise returns after the continue, and noting
  // resumes below.
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  const struct sigaction noted = NotingAction();
  sigaction(SIGTSTP, &noted, nullptr);
  gContinued = 0;
}

}  // namespace tyx
