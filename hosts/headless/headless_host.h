#pragma once
// The headless host: runs the program without a screen, typing a key script
// and writing snapshots. Its clock is virtual (pauses take no real time and
// advance the program's clock exactly) unless real time is asked for.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/key_script.h"
#include "machine/host.h"
#include "machine/program_exit.h"

namespace tyx {

struct HeadlessOptions {
  // How the host names the program on standard error ("tyx-apply"); none
  // when empty.
  std::string programName;
  std::vector<ScriptToken> script;
  std::optional<std::filesystem::path> snapshotDirectory;
  bool realTime = false;
};

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(HeadlessOptions options);

  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override;
  Waited WaitForKey(Machine& machine) override;
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

  std::size_t TokensLeft() const { return options_.script.size() - next_; }

  // kExitSnapshotFailed when a snapshot could not be written, the exit
  // snapshot included (which comes too late to end the program).
  int ExitCode(int programCode) const override { return snapshotFailed_ ? kExitSnapshotFailed : programCode; }

 private:
  // When the next token is due on the program's clock, or nothing if it is
  // patient or the script is used up.
  std::optional<std::uint64_t> NextTimedTokenAt() const;
  // Carries out the next token at time `at`; true when it reached the
  // keyboard. A snapshot that cannot be written sets failure_.
  bool Happen(Machine& machine, std::uint64_t at);
  void SleepUntil(std::uint64_t programMs) const;
  std::uint64_t RealElapsedMs() const;
  // Writes a snapshot of the program at time atMs; throws SnapshotError.
  void Snap(const Machine& machine, const std::string& name, std::uint64_t atMs);
  // Writes a snapshot while the program runs; a failure sets failure_,
  // which ends the program.
  void SnapWhileRunning(const Machine& machine, const std::string& name, std::uint64_t atMs);
  // The wait's report at atMs: the program ends when a snapshot failed.
  Waited Report(std::uint64_t atMs, HostEnd end = HostEnd::NotEnded);
  // "NAME: " before the host's own lines on standard error.
  std::string Named(const std::string& line) const;

  HeadlessOptions options_;
  std::size_t next_ = 0;
  bool snapshotFailed_ = false;  // then no more are tried
  std::optional<std::string> failure_;  // why a snapshot failed during a wait
  bool finished_ = false;
  std::uint64_t lastTokenAt_ = 0;
  std::chrono::steady_clock::time_point epoch_;
};

}  // namespace tyx
