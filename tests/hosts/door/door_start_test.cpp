// Starting the door from the command line: wrong options and unusable drop
// files are named (the file and line included) and end with 64. A fault of
// the door's setting up is named in the sysop's log; a caller on the
// board's standard output reads only that the door is not set up right.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/binary_support.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;

std::string Door32(const std::string& commType, const std::string& handle, const std::string& minutes) {
  return commType + "\r\n" + handle + "\r\n38400\r\nBoard\r\n1\r\nAnn\r\nZark\r\n10\r\n" + minutes + "\r\n1\r\n2\r\n";
}

TEST(DoorStart, WrongOptionsAndUnusableDropFilesAreNamedAndEndWith64) {
  const fs::path work = FreshDirectory("door-start");
  // The folder is made first because ofstream creates none. Binary mode keeps the \r\n as written,
  // and the temporary stream closes at the end of the statement, so the file is complete before a
  // door reads it.
  const auto write = [&](const std::string& name, const std::string& text) {
    fs::create_directories((work / name).parent_path());
    std::ofstream(work / name, std::ios::binary) << text;
  };
  write("notes.txt", "hello");
  write("bad-minutes/door32.sys", Door32("2", "5", "lots"));
  write("closed-socket/door32.sys", Door32("2", "9", "60"));
  write("closed-port/door32.sys", Door32("1", "9", "60"));
  // Thirty nines overflow every integer type. The message expected for it is "not a descriptor",
  // not "not an open socket", so the number has to be refused while it is read.
  write("huge-handle/door32.sys", Door32("2", std::string(30, '9'), "60"));
  // Comm type 0 names no line of its own: the caller is on standard output, so the case using this
  // file expects the caller's wording there.
  write("local/door32.sys", Door32("0", "0", "60"));
  std::string doorSys;
  for (int line = 1; line <= 52; ++line) doorSys += (line == 20 ? "XX" : "1") + std::string("\r\n");
  write("node7/DOOR.SYS", doorSys);

  // The caller reads this where the board runs the door on standard
  // output; the why is the sysop's.
  const std::string told = "This door is not set up right; the sysop has been told.";
  const struct {
    // The order counts: the loop looks for --display=door in the first argument and for a --log of
    // the case's own in the last, which also labels a failure.
    std::vector<std::string> arguments;
    // A part of the expected text, not all of it. Control bytes are expected in visible form: the
    // escape byte given after latin1 comes back as the four characters \x1b.
    std::string message;
    // True where the caller reads standard output: the output must then hold `told` and must not
    // hold `message`.
    bool callerOnOutput = false;
  } cases[] = {
      {{"--dropfile=x"}, "--dropfile needs --display=door"},
      {{"--display=door", "--reports=nowhere"}, "cannot open the reports folder \"nowhere\""},
      {{"--charset=utf8"}, "--charset needs --display=door"},
      {{"--display=door", "--charset=latin1\x1b"}, "--charset=latin1\\x1b is none of auto, cp437 and utf8"},
      {{"--display=door", "--idle-minutes=-1"}, "--idle-minutes=-1 is not a number of minutes from 0 to 1440"},
      {{"--display=door", "--idle-minutes=five"}, "--idle-minutes=five is not a number of minutes"},
      {{"--display=door", "--colours=16"}, "--colours is for the terminal display"},
      {{"--display=door", "--dropfile=missing.sys"}, "the drop file \"missing.sys\" does not exist"},
      {{"--display=door", "--dropfile=notes.txt"}, "is named neither door32.sys nor DOOR.SYS"},
      {{"--display=door", "--dropfile=bad-minutes"}, "door32.sys line 9: the minutes left \"lots\" is not a whole number"},
      {{"--display=door", "--dropfile=closed-socket/door32.sys"},
       "closed-socket/door32.sys line 2: the socket handle \"9\" is not an open socket of this process"},
      {{"--display=door", "--dropfile=closed-port/door32.sys"},
       "closed-port/door32.sys line 2: the serial port's handle \"9\" is not an open terminal device of this process"},
      {{"--display=door", "--dropfile=huge-handle/door32.sys"},
       "huge-handle/door32.sys line 2: the socket handle \"999999999999999999999999999999\" is not a descriptor"},
      {{"--display=door", "--dropfile=node7"}, "node7/DOOR.SYS line 20: the graphics mode \"XX\" is none of GR, NG and 7E",
       true},
      {{"--display=door", "--dropfile=local", "--reports=nowhere"}, "cannot open the reports folder \"nowhere\"", true},
      {{"--display=door", "--log=no/such/folder/log"}, "cannot open the log file \"no/such/folder/log\""},
      {{"--display=door", "--protocol=rlogin"}, "--protocol=rlogin is for a socket line"},
      {{"--display=door", "--protocol=ssh"}, "--protocol=ssh is none of telnet, rlogin and raw"},
      {{"--display=door", "--connect=example.org:23"}, "--connect=example.org:23 is no port of this machine"},
      {{"--display=door", "--connect=70000"}, "--connect=70000 is no port of this machine"},
      {{"--display=terminal", "--charset=utf8"}, "--charset needs --display=door"},
      {{"--display=headless", "--keys=q", "--reports=x"}, "--reports needs --display=door or --display=terminal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> arguments = c.arguments;
    const bool door = arguments.front() == "--display=door";
    // rfind with position 0 can match only at the start, so this asks whether the argument begins
    // with --log=. Such a case tests the log file itself and gets no second --log.
    const bool ownLog = arguments.back().rfind("--log=", 0) == 0;
    if (door && !ownLog) arguments.push_back("--log=sysop.log");
    // Two cases expect the same words about the reports folder "nowhere"; a log left from the
    // first would let the second pass without writing any. Removing a file that does not exist is
    // no error.
    fs::remove(work / "sysop.log");
    const RunResult result = RunBinary(arguments, work);
    EXPECT_EQ(result.exitCode, 64);
    if (c.callerOnOutput) {
      EXPECT_NE(result.output.find(told), std::string::npos) << result.output;
      EXPECT_EQ(result.output.find(c.message), std::string::npos) << "the caller read the sysop's words";
    } else {
      EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
    // A fault of the door's own start is in the sysop's log too.
    const bool started = door && !ownLog && c.message.rfind("--", 0) != 0;
    if (started) {
      EXPECT_NE(ReadFile(work / "sysop.log").find(c.message), std::string::npos) << ReadFile(work / "sysop.log");
    }
  }
  fs::remove_all(work);
}

}  // namespace
}  // namespace tyx::testing
