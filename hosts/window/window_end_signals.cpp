#include "hosts/window/window_end_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tyx::window {

namespace {

constexpr char kEnd = 'e';
constexpr char kStop = 's';

std::atomic<int> gEndFd{-1};

void NoteEndSignal(int /*signal*/) {
  const int savedErrno = errno;
  const int fd = gEndFd.load();
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = write(fd, &kEnd, 1);
  }
  errno = savedErrno;
}

void Relay(int fd) {
  // The signals are the main thread's to take.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  for (;;) {
    char byte = 0;
    const ssize_t n = read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || byte == kStop) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

}  // namespace

EndSignals::EndSignals() {
  if (pipe2(pipe_, O_CLOEXEC) != 0) return;
  // A handler never blocks, however many signals come.
  fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
  relay_ = std::thread(Relay, pipe_[0]);
  gEndFd.store(pipe_[1]);
  struct sigaction noted {};
  noted.sa_handler = NoteEndSignal;
  sigemptyset(&noted.sa_mask);
  noted.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = sigaction(kSignals[i], &noted, nullptr) == 0;
  }
}

EndSignals::~EndSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
  }
  gEndFd.store(-1);
  if (relay_.joinable()) {
    [[maybe_unused]] const ssize_t n = write(pipe_[1], &kStop, 1);
    relay_.join();
  }
  for (const int fd : pipe_) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace tyx::window
