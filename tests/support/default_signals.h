#pragma once
// The signals the tests send (SIGINT as a Ctrl-Break, SIGHUP and SIGTERM as
// the person going, SIGQUIT, SIGUSR1 and SIGUSR2 as a crash) at their
// default actions and unblocked, in the process that is to receive them.
// Dispositions and the signal mask pass through fork and exec: a shell
// without job control starts a background command with SIGINT and SIGQUIT
// ignored, nohup ignores SIGHUP, and a host keeps what its caller ignored
// on purpose (host_shared/posix/signal_notes.h). A test run from such a
// caller would send its program a signal that never arrives. CTest starts
// every test with the signals at their defaults, which hides this; the
// InheritedIgnoredSignals tests (tests/CMakeLists.txt) run the tests that
// send signals as such a caller would start them.
#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <iterator>

namespace tyx::testing {

inline constexpr int kSentSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2};

// In a child between fork and exec, or in one that runs a host itself.
// Only async-signal-safe calls.
inline void TakeSentSignalsByDefault() {
  sigset_t sent;
  sigemptyset(&sent);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (const int signal : kSentSignals) {
    sigaction(signal, &byDefault, nullptr);
    sigaddset(&sent, signal);
  }
  pthread_sigmask(SIG_UNBLOCK, &sent, nullptr);
}

// The same in the test's own process for as long as it lives; what was
// there before is put back at its end.
class SentSignalsByDefault {
 public:
  SentSignalsByDefault() {
    for (std::size_t i = 0; i < std::size(kSentSignals); ++i) sigaction(kSentSignals[i], nullptr, &found_[i]);
    pthread_sigmask(SIG_SETMASK, nullptr, &foundMask_);
    TakeSentSignalsByDefault();
  }
  ~SentSignalsByDefault() {
    for (std::size_t i = 0; i < std::size(kSentSignals); ++i) sigaction(kSentSignals[i], &found_[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &foundMask_, nullptr);
  }
  SentSignalsByDefault(const SentSignalsByDefault&) = delete;
  SentSignalsByDefault& operator=(const SentSignalsByDefault&) = delete;

 private:
  struct sigaction found_[std::size(kSentSignals)] {};
  sigset_t foundMask_{};
};

}  // namespace tyx::testing
