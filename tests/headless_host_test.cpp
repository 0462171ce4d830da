/*
 * Plays scripts of keys to a console and checks, by the machine's own millisecond clock, when each
 * key arrives and how a script that runs out ends the program.
 */
#include <gtest/gtest.h>

#include "tests/harness.h"

namespace tyx::testing {
namespace {

TEST(HeadlessHost, PatientKeysWaitForTheProgramAndTimedKeysLandInPauses) {
  Rig rig("a{Wait:300}b{Wait:100}c");
  EXPECT_EQ(rig.console.WaitKey(), 'a');  // at 0
  rig.console.Pause(1000);                // b at 300 and c at 400 land in the pause
  EXPECT_EQ(rig.machine.keyboard.Queued(), 2u);
  EXPECT_EQ(rig.machine.clockMs, 1000u);
  EXPECT_EQ(rig.console.WaitKey(), 'b');
  EXPECT_EQ(rig.console.WaitKey(), 'c');
}

TEST(HeadlessHost, WaitingForATimedKeyAdvancesTheClockToIt) {
  Rig rig("{Wait:250}x{Wait:250}y");
  // The pause ends at 100 with no key due. Waiting for x then moves the clock on by 150 to 250,
  // not by a full 250 to 350.
  rig.console.Pause(100);
  EXPECT_EQ(rig.console.WaitKey(), 'x');
  EXPECT_EQ(rig.machine.clockMs, 250u);
  EXPECT_EQ(rig.console.WaitKey(), 'y');
  EXPECT_EQ(rig.machine.clockMs, 500u);
}

TEST(HeadlessHost, ARunOutScriptEndsWith124) {
  Rig rig("a");
  EXPECT_EQ(rig.console.WaitKey(), 'a');
  const ProgramExit exit = ExitOf([&] { rig.console.WaitKey(); });
  EXPECT_EQ(exit.code, kExitScriptEnded);
}

}  // namespace
}  // namespace tyx::testing
