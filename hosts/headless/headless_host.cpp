#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "hosts/headless/snapshot.h"
#include "machine/program_exit.h"

namespace tyx {

HeadlessHost::HeadlessHost(HeadlessOptions options)
    : options_(std::move(options)), epoch_(std::chrono::steady_clock::now()) {}

std::optional<std::uint64_t> HeadlessHost::NextTimedTokenAt() const {
  if (next_ >= options_.script.size() || !options_.script[next_].delayMs) return std::nullopt;
  return lastTokenAt_ + *options_.script[next_].delayMs;
}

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
    case ScriptToken::Kind::Snap: {
      const std::uint64_t clock = machine.clockMs;
      machine.clockMs = std::max(clock, at);
      SnapOrEnd(machine, token.snapName);
      machine.clockMs = clock;
      return false;
    }
  }
  return false;
}

void HeadlessHost::PauseUntil(Machine& machine, std::uint64_t deadlineMs) {
  // Timed tokens that fall inside the pause happen during it, in order.
  while (const auto at = NextTimedTokenAt()) {
    if (*at > deadlineMs) break;
    const std::uint64_t when = std::max(*at, machine.clockMs);
    SleepUntil(when);
    Happen(machine, when);
  }
  SleepUntil(deadlineMs);
}

void HeadlessHost::WaitForKey(Machine& machine) {
  for (;;) {
    if (next_ >= options_.script.size()) {
      std::cerr << "tyx-apply: the key script ended while the program waited for a key\n";
      SnapOrEnd(machine, "end");
      throw ProgramExit{kExitScriptEnded, {}};
    }
    // A patient token happens now; a timed one when its time comes.
    std::uint64_t at = machine.clockMs;
    if (const auto timed = NextTimedTokenAt()) at = std::max(*timed, machine.clockMs);
    SleepUntil(at);
    if (options_.realTime) at = std::max(at, RealElapsedMs());
    machine.clockMs = at;
    if (Happen(machine, at)) return;
  }
}

void HeadlessHost::Finish(Machine& machine, int /*exitCode*/, const std::string& lastLine) {
  if (!lastLine.empty()) std::cerr << lastLine << '\n';
  if (snapshotFailed_) return;
  try {
    Snap(machine, "exit");
  } catch (const SnapshotError& error) {
    snapshotFailed_ = true;
    std::cerr << "tyx-apply: " << error.what() << '\n';
  }
}

void HeadlessHost::SleepUntil(std::uint64_t programMs) const {
  if (!options_.realTime) return;
  std::this_thread::sleep_until(epoch_ + std::chrono::milliseconds(programMs));
}

std::uint64_t HeadlessHost::RealElapsedMs() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count());
}

void HeadlessHost::Snap(const Machine& machine, const std::string& name) {
  if (options_.snapshotDirectory) WriteSnapshot(*options_.snapshotDirectory, name, machine);
}

void HeadlessHost::SnapOrEnd(const Machine& machine, const std::string& name) {
  if (snapshotFailed_) return;
  try {
    Snap(machine, name);
  } catch (const SnapshotError& error) {
    snapshotFailed_ = true;
    throw ProgramExit{kExitSnapshotFailed, std::string("tyx-apply: ") + error.what()};
  }
}

}  // namespace tyx
