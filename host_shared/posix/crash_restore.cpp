#include "host_shared/posix/crash_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tyx {

namespace {

constexpr std::array<int, 6> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// What a crash must undo, kept where a signal handler may use it.
struct CrashState {
  volatile sig_atomic_t armed = 0;
  int ttyFd = -1;
  char bytes[256] = {};
  std::size_t length = 0;
  bool modesSaved = false;
  termios modes{};
  std::array<int, 2> flagFds = {-1, -1};
  std::array<int, 2> flags = {-1, -1};
  std::array<struct sigaction, kFatalSignals.size()> previous{};
};
CrashState gCrash;

void RestoreOnCrash(int signal) {
  if (gCrash.armed) {
    gCrash.armed = 0;
    if (gCrash.length > 0) {
      [[maybe_unused]] const ssize_t n = write(gCrash.ttyFd, gCrash.bytes, gCrash.length);
    }
    if (gCrash.modesSaved) tcsetattr(gCrash.ttyFd, TCSANOW, &gCrash.modes);
    for (std::size_t i = 0; i < gCrash.flagFds.size(); ++i) {
      if (gCrash.flagFds[i] >= 0 && gCrash.flags[i] >= 0) fcntl(gCrash.flagFds[i], F_SETFL, gCrash.flags[i]);
    }
  }
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal) sigaction(signal, &gCrash.previous[i], nullptr);
  }
  raise(signal);
}

}  // namespace

void CrashRestore::Install(const CrashUndo& undo) {
  Uninstall();
  gCrash.ttyFd = undo.ttyFd;
  gCrash.length = std::min(undo.bytes.size(), sizeof gCrash.bytes);
  if (gCrash.length > 0) std::memcpy(gCrash.bytes, undo.bytes.data(), gCrash.length);
  gCrash.modesSaved = undo.modes.has_value();
  if (undo.modes) gCrash.modes = *undo.modes;
  for (std::size_t i = 0; i < gCrash.flagFds.size(); ++i) {
    gCrash.flagFds[i] = i < undo.flagsOf.size() ? undo.flagsOf[i] : -1;
    gCrash.flags[i] = gCrash.flagFds[i] >= 0 ? fcntl(gCrash.flagFds[i], F_GETFL) : -1;
  }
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
