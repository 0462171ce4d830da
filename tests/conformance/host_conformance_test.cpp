// What the host contract (machine/host.h) promises, tried on every host of
// this build: headless, the page (on the native fake page), the door (on a
// socket pair), the terminal (on a pseudo-terminal) and the window (on a
// private X display, where Xvfb is installed). Each case runs the host in a
// child process with a watchdog, since the faults it looks for include a
// host that blocks for ever; the child reports what it found wrong, nothing
// when all is well. Cases a host cannot have are skipped, saying why.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/host.h"
#include "machine/program_end.h"
#include "machine/program_exit.h"
#include "tests/conformance/child_run.h"
#include "tests/conformance/host_rigs.h"
#include "tests/hosts/window/virtual_display.h"

namespace tyx::testing {

// The host's name in the test's output.
void PrintTo(const HostKind& kind, std::ostream* out) { *out << kind.name; }

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The bound the byte hosts are given, short so the test does not wait the
// minute they are given in use.
constexpr milliseconds kStallBound = 1500ms;
// Far longer than anything a host that keeps its promises takes.
constexpr milliseconds kWatchdog = kStallBound + 15s;

// A private X display for the window, where Xvfb is installed.
class WindowDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    unsetenv("WAYLAND_DISPLAY");
    display_ = std::make_unique<VirtualDisplay>();
    if (display_->Name().empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", display_->Name().c_str(), 1);
    }
  }
  void TearDown() override { display_.reset(); }

 private:
  std::unique_ptr<VirtualDisplay> display_;
};
const auto* const kWindowDisplay = ::testing::AddGlobalTestEnvironment(new WindowDisplay);

std::string EndName(HostEnd end) {
  switch (end) {
    case HostEnd::NotEnded:
      return "no end";
    case HostEnd::Gone:
      return "Gone";
    case HostEnd::KeysRanOut:
      return "KeysRanOut";
    case HostEnd::OutputFailed:
      return "OutputFailed";
    case HostEnd::CannotShow:
      return "CannotShow";
  }
  return "?";
}

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// A machine whose picture the host has not shown yet.
Machine DrawnMachine() {
  Machine machine;
  for (int column = 0; column < 80; ++column) machine.text.At(column, 0) = TextCell{'#', 14};
  machine.Touch();
  return machine;
}

class HostConformance : public ::testing::TestWithParam<HostKind> {
 protected:
  void SetUp() override {
    if (GetParam().name == "window") {
      if (const std::string why = WindowUnavailable(); !why.empty()) GTEST_SKIP() << "the window: " << why;
    }
  }

  // Runs body in a child on a fresh rig; what it returns is a fault.
  void Expect(const std::function<std::string(HostRig&)>& body) {
    const HostKind& kind = GetParam();
    const ChildOutcome outcome = RunInChild(
        [&kind, &body] {
          std::unique_ptr<HostRig> rig = kind.make(kStallBound);
          return body(*rig);
        },
        kWatchdog);
    ASSERT_TRUE(outcome.finished) << "the host still blocked after " << kWatchdog.count() << " ms";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.said;
    EXPECT_EQ(outcome.said, "");
  }

  // Why this host cannot have the case, or empty.
  std::string NobodyCanGo() const { return GetParam().cannotGo.empty() ? "" : GetParam().name + ": " + GetParam().cannotGo; }
  std::string NoLine() const { return GetParam().noLine.empty() ? "" : GetParam().name + ": " + GetParam().noLine; }
};

// The person types a key; the host says when it came.
std::uint64_t KeyCame(Host& host, Machine& machine, std::string& faults) {
  const Waited waited = host.WaitForKey(machine);
  if (waited.end != HostEnd::NotEnded) faults += "the first key wait ended the program (" + EndName(waited.end) + "); ";
  if (!machine.keyboard.HasCode()) faults += "the typed key is not in the keyboard; ";
  machine.keyboard.DropTypeAhead();
  return waited.nowMs;
}

TEST_P(HostConformance, CtrlBreakDuringAPauseIsKeptForTheConsole) {
  Expect([](HostRig& rig) {
    rig.TypeAhead("x");
    rig.BreakAfter(150ms);
    Machine machine;
    std::string faults;
    const std::uint64_t now = KeyCame(rig.host(), machine, faults);
    // Long past the Ctrl-Break, so a busy machine still has it come inside.
    const Waited waited = rig.host().PauseUntil(machine, now + 2000);
    if (waited.end != HostEnd::NotEnded) faults += "the pause ended the program (" + EndName(waited.end) + "); ";
    if (!machine.keyboard.BreakPending()) faults += "no Ctrl-Break in the keyboard after the pause; ";
    if (machine.clockMs != 0) faults += "the host moved the program's clock; ";
    return faults;
  });
}

TEST_P(HostConformance, CtrlBreakDuringAKeyWaitEndsTheWait) {
  Expect([](HostRig& rig) {
    rig.TypeAhead("x");
    rig.BreakAfter(150ms);
    Machine machine;
    std::string faults;
    KeyCame(rig.host(), machine, faults);
    const Waited waited = rig.host().WaitForKey(machine);
    if (waited.end != HostEnd::NotEnded) faults += "the key wait ended the program (" + EndName(waited.end) + "); ";
    if (!machine.keyboard.BreakPending()) faults += "no Ctrl-Break in the keyboard after the key wait; ";
    return faults;
  });
}

TEST_P(HostConformance, APersonWhoGoesEndsTheProgramAsCtrlBreakDoes) {
  if (const std::string why = NobodyCanGo(); !why.empty()) GTEST_SKIP() << why;
  Expect([](HostRig& rig) {
    rig.TypeAhead("x");
    rig.GoAfter(150ms);
    Machine machine;
    std::string faults;
    KeyCame(rig.host(), machine, faults);
    const Waited waited = rig.host().WaitForKey(machine);
    if (waited.end != HostEnd::Gone) faults += "the key wait reported " + EndName(waited.end) + ", not Gone; ";
    return faults;
  });
}

// Says how Bell went; a ProgramExit that escapes is a failure.
std::string RingBell(Host& host, milliseconds mayTake) {
  const Clock::time_point start = Clock::now();
  try {
    host.Bell();
  } catch (const ProgramExit& exit) {
    return "Bell threw ProgramExit " + std::to_string(exit.code) + " \"" + exit.lastLine + "\"";
  }
  const long long took = MsSince(start);
  if (took >= mayTake.count()) return "Bell waited " + std::to_string(took) + " ms for the line";
  return {};
}

TEST_P(HostConformance, TheBellNeitherBlocksNorFails) {
  Expect([](HostRig& rig) { return RingBell(rig.host(), kStallBound / 2); });
}

// Not waiting for the line at all takes microseconds; half the bound is a
// margin no busy machine uses up.
TEST_P(HostConformance, BellOnAStalledLineNeitherBlocksNorFails) {
  if (const std::string why = NoLine(); !why.empty()) GTEST_SKIP() << why;
  Expect([](HostRig& rig) {
    rig.line()->Stall();
    return RingBell(rig.host(), kStallBound / 2);
  });
}

TEST_P(HostConformance, BellOnALineThatHasGoneNeitherBlocksNorFails) {
  if (const std::string why = NoLine(); !why.empty()) GTEST_SKIP() << why;
  Expect([](HostRig& rig) {
    rig.line()->HangUp();
    return RingBell(rig.host(), kStallBound / 2);
  });
}

TEST_P(HostConformance, AStalledLineIsGivenUpAfterTheBound) {
  if (const std::string why = NoLine(); !why.empty()) GTEST_SKIP() << why;
  Expect([](HostRig& rig) -> std::string {
    rig.line()->Stall();
    Machine machine = DrawnMachine();
    const Clock::time_point start = Clock::now();
    const Waited waited = rig.host().PauseUntil(machine, 0);
    const long long after = MsSince(start);
    if (waited.end == HostEnd::NotEnded) return "the picture went out on a stalled line";
    std::string faults;
    if (waited.end != HostEnd::Gone) faults += "ended with " + EndName(waited.end) + ", not Gone; ";
    if (after < kStallBound.count()) faults += "given up after " + std::to_string(after) + " ms, before the bound; ";
    return faults;
  });
}

TEST_P(HostConformance, FinishTwiceDoesNothingTheSecondTime) {
  Expect([](HostRig& rig) {
    Machine machine = DrawnMachine();
    Host& host = rig.host();
    std::string faults;
    host.Finish(machine, kExitBreak, "^C");
    const std::string first = rig.Said();
    host.Finish(machine, kExitBreak, "^C");
    const std::string second = rig.Said();
    if (first.find("^C") == std::string::npos) faults += "the last line reached nobody; ";
    if (second != first) faults += "the second Finish added " + ::testing::PrintToString(second.substr(first.size()));
    return faults;
  });
}

TEST_P(HostConformance, EachEndHasItsExitCode) {
  const HostKind& kind = GetParam();
  struct End {
    std::string what;
    std::function<void(HostRig&)> cause;
    int code;
  };
  std::vector<End> ends = {
      {"a quit", [](HostRig& rig) { rig.TypeAhead("q"); }, kExitQuit},
      {"a Ctrl-Break at a key wait", [](HostRig& rig) { rig.BreakAfter(150ms); }, kExitBreak},
  };
  if (kind.cannotGo.empty()) ends.push_back({"the person going", [](HostRig& rig) { rig.GoAfter(150ms); }, kExitBreak});
  if (kind.name == "headless") ends.push_back({"the key script running out", [](HostRig&) {}, kExitScriptEnded});
  for (const End& end : ends) {
    SCOPED_TRACE(end.what);
    const ChildOutcome outcome = RunInChild(
        [&kind, &end] {
          std::unique_ptr<HostRig> rig = kind.make(kStallBound);
          end.cause(*rig);
          Machine machine;
          Console console(machine, rig->host());
          const int code = RunToEnd(rig->host(), machine, "tyx-conformance", [&console] {
            console.WaitKey();
            return kExitQuit;
          });
          return std::to_string(code);
        },
        kWatchdog);
    ASSERT_TRUE(outcome.finished) << "still running after " << kWatchdog.count() << " ms";
    EXPECT_EQ(outcome.said, std::to_string(end.code));
  }
}

// A host that notes every time the host reports, around the real one.
class ReportNotingHost : public Host {
 public:
  explicit ReportNotingHost(Host& inner) : inner_(inner) {}
  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override { return Note(inner_.PauseUntil(machine, deadlineMs)); }
  Waited WaitForKey(Machine& machine) override { return Note(inner_.WaitForKey(machine)); }
  void Bell() override { inner_.Bell(); }
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override {
    inner_.Finish(machine, exitCode, lastLine);
  }
  std::vector<std::uint64_t> reports;

 private:
  Waited Note(Waited waited) {
    reports.push_back(waited.nowMs);
    return waited;
  }
  Host& inner_;
};

// A host that is late, around the real one: its clock started 10 s after
// the program's, so every key wait reports a time before the program's
// clock (never below 0), which the program's clock must not follow; and the
// keys that come during a pause reach the keyboard only at the next key
// wait, so every key read after a pause waits for it, whenever the real
// host takes in the keys typed ahead.
class LateHost : public Host {
 public:
  explicit LateHost(Host& inner) : inner_(inner) {}
  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override {
    const Waited waited = inner_.PauseUntil(machine, deadlineMs);
    while (machine.keyboard.HasCode()) held_.push_back(machine.keyboard.TakeCode());
    return waited;
  }
  Waited WaitForKey(Machine& machine) override {
    Waited waited;
    if (held_.empty()) {
      waited = inner_.WaitForKey(machine);
    } else {
      for (const std::uint8_t code : held_) machine.keyboard.Press(KeyPress::Plain(code));
      held_.clear();
      waited.nowMs = machine.clockMs;
    }
    waited.nowMs -= std::min<std::uint64_t>(waited.nowMs, kLateMs);
    return waited;
  }
  void Bell() override { inner_.Bell(); }
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override {
    inner_.Finish(machine, exitCode, lastLine);
  }

 private:
  static constexpr std::uint64_t kLateMs = 10000;
  Host& inner_;
  std::vector<std::uint8_t> held_;  // plain keys: the case types only those
};

TEST_P(HostConformance, TheClockNeverGoesBack) {
  Expect([](HostRig& rig) {
    rig.TypeAhead("abc");
    ReportNotingHost noted(rig.host());
    LateHost host(noted);
    Machine machine;
    Console console(machine, host);
    std::vector<std::uint64_t> clock;
    std::string faults;
    const auto pause = [&](int ms) {
      const std::uint64_t before = machine.clockMs;
      console.Pause(ms);
      if (machine.clockMs != before + static_cast<std::uint64_t>(ms)) {
        faults += "a pause of " + std::to_string(ms) + " ms moved the clock from " + std::to_string(before) + " to " +
                  std::to_string(machine.clockMs) + "; ";
      }
      clock.push_back(machine.clockMs);
    };
    const auto key = [&] {
      console.WaitKey();
      clock.push_back(machine.clockMs);
    };
    pause(50);
    key();
    pause(30);
    key();
    key();
    for (std::size_t i = 1; i < clock.size(); ++i) {
      if (clock[i] < clock[i - 1]) {
        faults += "the program's clock went back from " + std::to_string(clock[i - 1]) + " to " +
                  std::to_string(clock[i]) + " ms; ";
      }
    }
    for (std::size_t i = 1; i < noted.reports.size(); ++i) {
      if (noted.reports[i] < noted.reports[i - 1]) {
        faults += "the host reported " + std::to_string(noted.reports[i]) + " ms after " +
                  std::to_string(noted.reports[i - 1]) + " ms; ";
      }
    }
    return faults;
  });
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostConformance, ::testing::ValuesIn(HostKinds()),
                         [](const ::testing::TestParamInfo<HostKind>& info) { return info.param.name; });

}  // namespace
}  // namespace tyx::testing
