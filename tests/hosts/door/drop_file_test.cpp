// Drop files as boards write them, odd values included: what the door takes
// from each, what it clamps and what it refuses, naming the file and line.
#include "hosts/door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tyx::testing {
namespace {

// A file of `count` lines, all "0" but those given (line number, text);
// lines beyond `count` are left out.
std::string FileText(int count, const std::vector<std::pair<int, std::string>>& lines, const char* end = "\r\n") {
  // Line numbers count from 1 and the vector from 0, hence the shift below; a number of 0 would
  // wrap round and write outside the vector.
  std::vector<std::string> text(static_cast<std::size_t>(count), "0");
  // Entries are applied in order, so when a line number comes twice the later text wins. Door32
  // and DoorSys rely on this to let a test override their defaults.
  for (const auto& [number, line] : lines) {
    if (number <= count) text[static_cast<std::size_t>(number) - 1] = line;
  }
  std::string out;
  for (const std::string& line : text) out += line + end;
  return out;
}

std::string Door32(const std::vector<std::pair<int, std::string>>& lines, const char* end = "\r\n") {
  std::vector<std::pair<int, std::string>> all = {{1, "2"},  {2, "5"},      {3, "38400"},  {4, "Board 1.0"},
                                                  {5, "17"}, {6, "Ann Example"}, {7, "Zark"}, {8, "20"},
                                                  {9, "45"}, {10, "1"},     {11, "3"}};
  for (const auto& line : lines) all.push_back(line);
  return FileText(11, all, end);
}

std::string DoorSys(int count, const std::vector<std::pair<int, std::string>>& lines) {
  std::vector<std::pair<int, std::string>> all = {{1, "COM0:"}, {10, "Ann Example"}, {18, "600"}, {19, "10"},
                                                  {20, "GR"},    {21, "24"},          {36, "Zark"}};
  for (const auto& line : lines) all.push_back(line);
  return FileText(count, all);
}

TEST(DropFile, Door32SysGivesTheLineTheCallerAndTheirTime) {
  const DropFile drop = ParseDropFile(DropFileFormat::Door32Sys, Door32({}), "door32.sys");
  EXPECT_EQ(drop.line, CallerLine::Socket);
  EXPECT_EQ(drop.socket, 5);
  EXPECT_EQ(drop.realName, "Ann Example");
  EXPECT_EQ(drop.alias, "Zark");
  EXPECT_EQ(drop.secondsLeft, 45 * 60);
  EXPECT_TRUE(drop.ansi);
  // Nothing in this format gives a screen length, so the value stays unset rather than becoming a
  // default number of rows.
  EXPECT_FALSE(drop.screenRows);
  EXPECT_EQ(drop.node, 3);

  // Comm type 0 needs no handle; LF line ends and a DOS end-of-file mark do as well.
  const DropFile local = ParseDropFile(DropFileFormat::Door32Sys, Door32({{1, "0"}, {2, "junk"}}, "\n") + "\x1A", "d");
  EXPECT_EQ(local.line, CallerLine::StandardIo);
  EXPECT_EQ(local.node, 3);

  // Comm type 1: a serial port, its descriptor on line 2.
  const DropFile serial = ParseDropFile(DropFileFormat::Door32Sys, Door32({{1, "1"}, {2, "7"}}), "d");
  EXPECT_EQ(serial.line, CallerLine::Serial);
  EXPECT_EQ(serial.socket, 7);
}

TEST(DropFile, DoorSysGivesSecondsScreenLengthAndAlias) {
  const DropFile drop = ParseDropFile(DropFileFormat::DoorSys, DoorSys(52, {}), "DOOR.SYS");
  EXPECT_EQ(drop.line, CallerLine::StandardIo);
  EXPECT_EQ(drop.realName, "Ann Example");
  EXPECT_EQ(drop.alias, "Zark");
  EXPECT_EQ(drop.secondsLeft, 600);
  EXPECT_EQ(drop.screenRows, 24);
  EXPECT_TRUE(drop.ansi);

  // The short form has no alias line; blank seconds fall back to the minutes.
  const DropFile shortForm = ParseDropFile(DropFileFormat::DoorSys, DoorSys(31, {{18, ""}, {21, "0"}}), "DOOR.SYS");
  EXPECT_EQ(shortForm.alias, "");
  EXPECT_EQ(shortForm.secondsLeft, 600);
  EXPECT_FALSE(shortForm.screenRows);
}

// Values that are numbers but out of range are brought into range instead of being refused: 32699
// minutes would be 1961940 seconds and become kMaxSecondsLeft, and -5 minutes become 0. A number
// too long for an integer type is treated as a very large one. For the emulation 0 means no ANSI
// and the higher values tried, 1 and 9, mean ANSI.
TEST(DropFile, OddValuesAreClampedOrTakenAsTheyAre) {
  const struct {
    const char* name;
    DropFileFormat format;
    std::string text;
    std::int64_t secondsLeft;
    bool ansi;
  } cases[] = {
      {"32699 minutes", DropFileFormat::Door32Sys, Door32({{9, "32699"}}), kMaxSecondsLeft, true},
      {"negative minutes", DropFileFormat::Door32Sys, Door32({{9, "-5"}}), 0, true},
      {"a huge number", DropFileFormat::Door32Sys, Door32({{9, "99999999999999999999999"}}), kMaxSecondsLeft, true},
      {"spaces around", DropFileFormat::Door32Sys, Door32({{9, "  +7 "}}), 7 * 60, true},
      {"richer emulation", DropFileFormat::Door32Sys, Door32({{10, "9"}}), 45 * 60, true},
      {"no ANSI", DropFileFormat::Door32Sys, Door32({{10, "0"}}), 45 * 60, false},
      {"blank names", DropFileFormat::Door32Sys, Door32({{6, ""}, {7, "   "}}), 45 * 60, true},
      {"NG", DropFileFormat::DoorSys, DoorSys(52, {{20, "ng"}}), 600, false},
      {"7E", DropFileFormat::DoorSys, DoorSys(52, {{20, "7E"}}), 600, false},
      {"seconds beyond a day", DropFileFormat::DoorSys, DoorSys(52, {{18, "999999"}}), kMaxSecondsLeft, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DropFile drop = ParseDropFile(c.format, c.text, "drop");
    EXPECT_EQ(drop.secondsLeft, c.secondsLeft);
    EXPECT_EQ(drop.ansi, c.ansi);
  }
  EXPECT_EQ(ParseDropFile(DropFileFormat::DoorSys, DoorSys(52, {{21, "900"}}), "d").screenRows, kMaxScreenRows);
  // When ANSI is off, the drop file remembers which line said so, with the path just as it was
  // passed in, so that a later message can point there.
  EXPECT_EQ(ParseDropFile(DropFileFormat::Door32Sys, Door32({{10, "0"}}), "x/door32.sys").noAnsiSource,
            "x/door32.sys line 10");
}

// Each row spoils one thing and gives the start of the error it must bring. The DOOR.SYS rows also
// expect "door32.sys" because the format comes from the first argument and the name serves for
// messages only. Handles differ from minutes here: 2147483648, one more than a 32-bit int holds,
// is refused and not clamped, since a clamped handle would mean another descriptor.
TEST(DropFile, WhatCannotBeUsedIsRefusedNamingFileAndLine) {
  const struct {
    DropFileFormat format;
    std::string text;
    std::string message;
  } cases[] = {
      {DropFileFormat::Door32Sys, Door32({{2, "-1"}}), "door32.sys line 2: the socket handle \"-1\" is not a descriptor"},
      {DropFileFormat::Door32Sys, Door32({{2, ""}}), "door32.sys line 2: the socket handle \"\" is not a whole number"},
      // Beyond any descriptor: refused with the value as written, never clamped to another descriptor.
      {DropFileFormat::Door32Sys, Door32({{2, std::string(30, '9')}}),
       "door32.sys line 2: the socket handle \"" + std::string(30, '9') + "\" is not a descriptor"},
      {DropFileFormat::Door32Sys, Door32({{2, "2147483648"}}), "door32.sys line 2: the socket handle \"2147483648\" is not"},
      {DropFileFormat::Door32Sys, Door32({{1, "1"}, {2, "-1"}}),
       "door32.sys line 2: the serial port's handle \"-1\" is not a descriptor"},
      {DropFileFormat::Door32Sys, Door32({{1, "telnet"}}), "door32.sys line 1: the comm type \"telnet\" is not a whole"},
      {DropFileFormat::Door32Sys, Door32({{1, "7"}}), "door32.sys line 1: the comm type \"7\" is none of 0, 1 and 2"},
      {DropFileFormat::Door32Sys, Door32({{9, "lots\x1B[2J"}}),
       "door32.sys line 9: the minutes left \"lots\\x1b[2J\" is not a whole number"},
      {DropFileFormat::Door32Sys, Door32({{10, "-1"}}), "door32.sys line 10: the emulation \"-1\" is not 0 or more"},
      // Invisible characters that would make the log read otherwise are shown as their bytes.
      {DropFileFormat::Door32Sys, Door32({{1, "\xEF\xBB\xBF" "2"}}),
       "door32.sys line 1: the comm type \"\\xef\\xbb\\xbf2\" is not a whole number"},
      {DropFileFormat::Door32Sys, Door32({{9, "54\xE2\x80\xAE"}}),
       "door32.sys line 9: the minutes left \"54\\xe2\\x80\\xae\" is not a whole number"},
      {DropFileFormat::Door32Sys, "2\r\n5\r\n", "door32.sys line 6: is missing (the file has 2 lines)"},
      {DropFileFormat::Door32Sys, "", "door32.sys line 1: is missing (the file has 0 lines)"},
      {DropFileFormat::DoorSys, DoorSys(52, {{18, "x"}, {19, ""}}), "door32.sys line 19: the minutes left \"\" is not"},
      {DropFileFormat::DoorSys, DoorSys(52, {{20, "RIP"}}), "door32.sys line 20: the graphics mode \"RIP\" is none of"},
      {DropFileFormat::DoorSys, DoorSys(20, {}), "door32.sys line 21: is missing (the file has 20 lines)"},
  };
  for (const auto& c : cases) {
    try {
      ParseDropFile(c.format, c.text, "door32.sys");
      // Reached when nothing was thrown; it records the failure and lets the remaining rows run.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const DropFileError& error) {
      // The expected text is compared with the beginning of the error, so a row may stop early but
      // must start with the name and the line. An error shorter than the expected text fails as
      // well.
      EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()), c.message);
    }
  }
}

// The whole name has to match apart from its case, so a known name with a further ending, as in
// door32.sys.bak, gives no format.
TEST(DropFile, FormatFromTheNameInEitherCase) {
  EXPECT_EQ(DropFileFormatOf("door32.sys"), DropFileFormat::Door32Sys);
  EXPECT_EQ(DropFileFormatOf("DOOR32.SYS"), DropFileFormat::Door32Sys);
  EXPECT_EQ(DropFileFormatOf("DOOR.SYS"), DropFileFormat::DoorSys);
  EXPECT_EQ(DropFileFormatOf("Door.Sys"), DropFileFormat::DoorSys);
  EXPECT_FALSE(DropFileFormatOf("dorinfo1.def"));
  EXPECT_FALSE(DropFileFormatOf("door32.sys.bak"));
}

}  // namespace
}  // namespace tyx::testing
