/*
 * Forks a child that runs the body and sends its text back through a pipe, while the parent
 * gathers that text until a deadline. The pipe's closing is the sign that the child is done, so
 * whether it came in time decides if the child is just reaped or killed first.
 */
#include "tests/conformance/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <stdexcept>

#include "tests/support/default_signals.h"

namespace tyx::testing {

namespace {

// One write may take only part of the text, so each pass goes on from done. An interrupted call is
// tried again; another failure leaves the rest unsent.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ChildOutcome RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds watchdog,
                        const std::function<void()>& prepare) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the child's report");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    close(report[0]);
    // The host takes the signals the cases send it, whatever the runner inherited.
    TakeSentSignalsByDefault();
    int code = 0;
    std::string said;
    try {
      if (prepare) prepare();
      said = body();
    } catch (const std::exception& error) {
      said = std::string("threw: ") + error.what();
      code = 1;
    } catch (...) {
      said = "threw something else";
      code = 1;
    }
    WriteAll(report[1], said);
    // Leaves without running the exit handlers and static destructors the child copied from the
    // test runner.
    _exit(code);
  }
  // While the parent held its own copy of the writing end, read would never see the end of the
  // report.
  close(report[1]);

  ChildOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + watchdog;
  bool reportOpen = true;
  while (reportOpen) {
    // Worked out afresh on each pass, so signals and reports that come in pieces cannot stretch
    // the watchdog.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{report[0], POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t n = read(report[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reportOpen = false;
    } else {
      outcome.said.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(report[0]);
  int status = 0;
  if (reportOpen) {
    // The watchdog: still running (its report not closed) when time was up.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    // finished stays false and exitCode -1, but the text read so far is kept.
    return outcome;
  }
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.finished = true;
  // A child ended by signal 11 gives 128 + 11 = 139.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

}  // namespace tyx::testing
