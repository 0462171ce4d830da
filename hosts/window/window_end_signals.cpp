/*
 * Wakes SDL's event wait when a signal is noted: the relay thread sleeps on the wake descriptor
 * and a stop pipe, and pushes an empty user event. The signals themselves stay in the notes until
 * Take.
 */
#include "hosts/window/window_end_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "machine/host.h"

namespace tyx::window {

namespace {

void Relay(SignalNotes& notes, int stopFd) {
  // The signals are the main thread's to take.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  for (;;) {
    pollfd fds[2] = {{notes.WakeFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is looked at first, so no event is pushed once the end was asked for.
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    // Drained before the event goes, so a signal noted later wakes again.
    notes.DrainWake();
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  }
}

}  // namespace

EndSignals::EndSignals() {
  if (pipe2(stop_, O_CLOEXEC) != 0) throw HostUnavailable("cannot make a pipe for the window's signals");
  relay_ = std::thread(Relay, std::ref(notes_), stop_[0]);
}

// The handlers go back first; then one byte ends the poll, and the join comes before the closing
// so the thread never polls a closed descriptor.
EndSignals::~EndSignals() {
  notes_.Release();
  if (relay_.joinable()) {
    const char stop = 's';
    [[maybe_unused]] const ssize_t n = write(stop_[1], &stop, 1);
    relay_.join();
  }
  for (const int fd : stop_) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace tyx::window
