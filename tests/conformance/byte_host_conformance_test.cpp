// What every host that speaks bytes to a terminal promises about its line:
// the bell never blocks and never fails, and a line that takes nothing is
// given up after one bound, the same in every such host. Each case runs the
// host in a child process with a watchdog, since the fault it looks for is
// a host that blocks forever.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "hosts/door/door_host.h"
#include "hosts/terminal/terminal_host.h"
#include "machine/host.h"
#include "machine/program_exit.h"
#include "tests/conformance/byte_lines.h"
#include "tests/conformance/child_run.h"

namespace tyx::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The bound the hosts are given, short so the test does not wait a minute.
constexpr std::chrono::milliseconds kStallBound = 1500ms;
// Far longer than anything a host that keeps its promises takes.
constexpr std::chrono::milliseconds kWatchdog = kStallBound + 15s;

struct ByteHostKind {
  std::string name;
  std::function<std::unique_ptr<ByteLine>()> makeLine;
  std::function<std::unique_ptr<Host>(const ByteLine&, std::chrono::milliseconds stallBound)> makeHost;
};

void PrintTo(const ByteHostKind& kind, std::ostream* out) { *out << kind.name; }

std::unique_ptr<Host> TerminalOnPty(const ByteLine&, std::chrono::milliseconds /*stallBound: no such setting yet*/) {
  return CreateTerminalHost(TerminalColours::Ansi16);
}

std::unique_ptr<Host> DoorOnSocket(const ByteLine& line, std::chrono::milliseconds /*stallBound: no such setting yet*/) {
  DoorHostSettings settings;
  settings.inputFd = settings.outputFd = line.HostFd();
  settings.screenRows = 25;
  return CreateDoorHost(settings);
}

// A machine whose picture the host has not shown yet.
Machine DrawnMachine() {
  Machine machine;
  for (int column = 0; column < 80; ++column) machine.text.At(column, 0) = TextCell{'#', 14};
  machine.Touch();
  return machine;
}

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class ByteHostConformance : public ::testing::TestWithParam<ByteHostKind> {
 protected:
  // Runs body in a child with the host on a fresh line.
  ChildOutcome Run(const std::function<std::string(ByteLine&, Host&)>& body) {
    const ByteHostKind& kind = GetParam();
    return RunInChild(
        [&kind, &body] {
          std::unique_ptr<ByteLine> line = kind.makeLine();
          std::unique_ptr<Host> host = kind.makeHost(*line, kStallBound);
          return body(*line, *host);
        },
        kWatchdog);
  }
};

// Says how Bell went; an escaping ProgramExit is a failure.
std::string RingBell(Host& host) {
  const Clock::time_point start = Clock::now();
  try {
    host.Bell();
  } catch (const ProgramExit& exit) {
    return "Bell threw ProgramExit " + std::to_string(exit.code) + " \"" + exit.lastLine + "\"";
  }
  return "returned after " + std::to_string(MsSince(start)) + " ms";
}

TEST_P(ByteHostConformance, BellOnAStalledLineNeitherBlocksNorFails) {
  const ChildOutcome outcome = Run([](ByteLine& line, Host& host) {
    line.Stall();
    return RingBell(host);
  });
  ASSERT_TRUE(outcome.finished) << "Bell was still blocked on the stalled line after " << kWatchdog.count() << " ms";
  EXPECT_EQ(outcome.exitCode, 0) << outcome.said;
  ASSERT_TRUE(outcome.said.starts_with("returned after ")) << outcome.said;
  // Not waiting for the line at all takes microseconds; half the bound is
  // a margin no busy machine uses up.
  const long long after = std::stoll(outcome.said.substr(std::string("returned after ").size()));
  EXPECT_LT(after, kStallBound.count() / 2) << "Bell waited for the stalled line: " << outcome.said;
}

TEST_P(ByteHostConformance, BellOnALineThatHasGoneNeitherBlocksNorFails) {
  const ChildOutcome outcome = Run([](ByteLine& line, Host& host) {
    line.HangUp();
    return RingBell(host);
  });
  ASSERT_TRUE(outcome.finished) << "Bell was still blocked on the hung-up line after " << kWatchdog.count() << " ms";
  EXPECT_EQ(outcome.exitCode, 0) << outcome.said;
  EXPECT_TRUE(outcome.said.starts_with("returned")) << outcome.said;
}

TEST_P(ByteHostConformance, AStalledLineIsGivenUpAfterTheBound) {
  const ChildOutcome outcome = Run([](ByteLine& line, Host& host) {
    line.Stall();
    Machine machine = DrawnMachine();
    const Clock::time_point start = Clock::now();
    const Waited waited = host.PauseUntil(machine, 0);
    if (waited.end == HostEnd::NotEnded) return std::string("the picture went out on a stalled line");
    return "given up after " + std::to_string(MsSince(start)) + " ms with " +
           std::to_string(ExitFor(waited.end, waited.endLine).code);
  });
  ASSERT_TRUE(outcome.finished) << "the stalled line was not given up within " << kWatchdog.count()
                                << " ms; the bound was " << kStallBound.count() << " ms";
  EXPECT_EQ(outcome.exitCode, 0) << outcome.said;
  ASSERT_TRUE(outcome.said.starts_with("given up after ")) << outcome.said;
  const long long after = std::stoll(outcome.said.substr(std::string("given up after ").size()));
  EXPECT_GE(after, kStallBound.count()) << "given up before the bound: " << outcome.said;
  EXPECT_TRUE(outcome.said.ends_with(" with " + std::to_string(kExitBreak))) << outcome.said;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ByteHostConformance,
    ::testing::Values(ByteHostKind{"terminal", MakeControllingPty, TerminalOnPty},
                      ByteHostKind{"door", MakeSocketLine, DoorOnSocket}),
    [](const ::testing::TestParamInfo<ByteHostKind>& info) { return info.param.name; });

}  // namespace
}  // namespace tyx::testing
