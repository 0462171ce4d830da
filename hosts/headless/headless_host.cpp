/*
 * Plays a key script to a program that has no screen, measuring time in milliseconds on the
 * program's clock. PauseUntil and WaitForKey both take tokens in order through Happen, sharing the
 * position in the script and the time of the last token, and return when the wait ended. A
 * snapshot that fails during a wait is kept in failure_ and handed back by Report. Finish writes
 * the last snapshot.
 */
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "hosts/headless/snapshot.h"
#include "machine/program_exit.h"

namespace tyx {

HeadlessHost::HeadlessHost(HeadlessOptions options)
    : options_(std::move(options)), epoch_(std::chrono::steady_clock::now()) {}

// Empty at the script's end and for a token without a delay. A delay counts from when the previous
// token really happened: 200 ms after one at 500 is 700.
std::optional<std::uint64_t> HeadlessHost::NextTimedTokenAt() const {
  if (next_ >= options_.script.size() || !options_.script[next_].delayMs) return std::nullopt;
  return lastTokenAt_ + *options_.script[next_].delayMs;
}

// Needs a token left in the script. True means a key was pressed, which ends WaitForKey; a
// snapshot returns false and the wait goes on.
bool HeadlessHost::Happen(Machine& machine, std::uint64_t at) {
  const ScriptToken& token = options_.script[next_++];
  lastTokenAt_ = at;
  switch (token.kind) {
    case ScriptToken::Kind::Key:
      machine.keyboard.Press(token.key);
      return true;
    case ScriptToken::Kind::Break:
      machine.keyboard.PressBreak();
      return true;
    case ScriptToken::Kind::Snap:
      SnapWhileRunning(machine, token.snapName, at);
      return false;
  }
  return false;
}

// A failed snapshot takes the place of any other end.
Waited HeadlessHost::Report(std::uint64_t atMs, HostEnd end) {
  if (failure_) return Waited{atMs, HostEnd::OutputFailed, *failure_};
  return Waited{atMs, end, {}};
}

Waited HeadlessHost::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
  // Timed tokens that fall inside the pause happen during it, in order.
  while (const auto at = NextTimedTokenAt()) {
    // A token due exactly at the deadline still belongs to the pause. A patient token ends the
    // loop and holds back those behind it.
    if (*at > deadlineMs) break;
    // An overdue token happens now: due at 900 with the clock at 1000, it counts as 1000.
    const std::uint64_t when = std::max(*at, machine.clockMs);
    SleepUntil(when);
    Happen(machine, when);
    if (failure_) return Report(when);
  }
  SleepUntil(deadlineMs);
  return Report(deadlineMs);
}

Waited HeadlessHost::WaitForKey(Machine& machine) {
  std::uint64_t now = machine.clockMs;
  for (;;) {
    if (next_ >= options_.script.size()) {
      std::cerr << Named("the key script ended while the program waited for a key") << '\n';
      // Taken before Report, so a failure here is returned as OutputFailed.
      SnapWhileRunning(machine, "end", now);
      return Report(now, HostEnd::KeysRanOut);
    }
    // A patient token happens now; a timed one when its time comes.
    std::uint64_t at = now;
    if (const auto timed = NextTimedTokenAt()) at = std::max(*timed, now);
    SleepUntil(at);
    // Sleep can overrun: a token due at 700 but reached at 703 counts as 703, and the next delay
    // starts there.
    if (options_.realTime) at = std::max(at, RealElapsedMs());
    now = at;
    if (Happen(machine, at)) return Report(now);
    if (failure_) return Report(now);
  }
}

void HeadlessHost::Finish(Machine& machine, int /*exitCode*/, const std::string& lastLine) {
  // A second call does nothing, so the last line and the "exit" snapshot come once.
  if (finished_) return;
  finished_ = true;
  if (!lastLine.empty()) std::cerr << lastLine << '\n';
  if (snapshotFailed_) return;
  try {
    Snap(machine, "exit", machine.clockMs);
  } catch (const SnapshotError& error) {
    snapshotFailed_ = true;
    // Printed here, since Finish returns no Waited to carry the failure.
    std::cerr << Named(error.what()) << '\n';
  }
}

void HeadlessHost::SleepUntil(std::uint64_t programMs) const {
  // Without real time no wait takes place; only the returned times move on.
  if (!options_.realTime) return;
  std::this_thread::sleep_until(epoch_ + std::chrono::milliseconds(programMs));
}

std::uint64_t HeadlessHost::RealElapsedMs() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count());
}

void HeadlessHost::Snap(const Machine& machine, const std::string& name, std::uint64_t atMs) {
  if (options_.snapshotDirectory) WriteSnapshot(*options_.snapshotDirectory, name, machine, atMs);
}

void HeadlessHost::SnapWhileRunning(const Machine& machine, const std::string& name, std::uint64_t atMs) {
  // After the first failure no more snapshots are tried.
  if (snapshotFailed_) return;
  try {
    Snap(machine, name, atMs);
  } catch (const SnapshotError& error) {
    snapshotFailed_ = true;
    failure_ = Named(error.what());
  }
}

std::string HeadlessHost::Named(const std::string& line) const {
  return options_.programName.empty() ? line : options_.programName + ": " + line;
}

}  // namespace tyx
