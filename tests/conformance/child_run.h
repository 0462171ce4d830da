#pragma once
// Runs a piece of a test in a child process, so a host that blocks forever
// or ends the process cannot take the test runner with it: the child is
// killed once the watchdog's time is up, and says what happened in a line
// of text.
#include <chrono>
#include <functional>
#include <string>

namespace tyx::testing {

struct ChildOutcome {
  bool finished = false;  // false: still running when the watchdog fired, and killed
  int exitCode = -1;      // the child's exit code, or 128 + signal
  std::string said;       // what the child reported
};

// Forks; the child runs body (which returns what it reports, empty for
// nothing) and exits 0, or 1 when body throws std::exception. prepare runs
// in the child before body, for what must happen in the new process only
// (a new session with a controlling terminal).
ChildOutcome RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds watchdog,
                        const std::function<void()>& prepare = {});

}  // namespace tyx::testing
