// The build settings shown on the instructions page must fit its layout: a
// configure step with a value too long fails and names the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/binary_support.h"

namespace tyx::testing {
namespace {

TEST(BuildSettings, ValuesTooLongForTheInstructionsPageFailTheConfigureStep) {
  const std::filesystem::path source = TYX_SOURCE_ROOT;
  const auto build = FreshDirectory("settings");
  // One over, exactly at and one over the limits: 15, 33 and 33 characters.
  const std::string number(16, '5');
  const std::string first = std::string(33 - 12, 'a') + "@tyx.example";
  const std::string second = std::string(34 - 12, 'b') + "@tyx.example";
  const RunResult run = RunCommand("cmake -S " + ShellQuote(source.string()) + " -B " + ShellQuote(build.string()) +
                                   " -DTYX_BBS_NUMBER=" + number + " -DTYX_CONTACT1_EMAIL=" + first +
                                   " -DTYX_CONTACT2_EMAIL=" + second);
  EXPECT_NE(run.exitCode, 0) << run.output;
  // CMake wraps its messages: compare the words alone.
  std::string words;
  for (const char ch : run.output) {
    if (ch == '\n' || ch == ' ') {
      if (!words.empty() && words.back() != ' ') words.push_back(' ');
    } else {
      words.push_back(ch);
    }
  }
  EXPECT_NE(words.find("TYX_BBS_NUMBER is 16 characters long (\"" + number +
                       "\"); the instructions page has room for 15 characters of the headquarters board's number"),
            std::string::npos)
      << run.output;
  EXPECT_NE(words.find("TYX_CONTACT2_EMAIL is 34 characters long"), std::string::npos) << run.output;
  EXPECT_NE(words.find("room for 33 characters of the second contact's e-mail address"), std::string::npos)
      << run.output;
  EXPECT_EQ(words.find("TYX_CONTACT1_EMAIL"), std::string::npos) << run.output;
  std::filesystem::remove_all(build);
}

}  // namespace
}  // namespace tyx::testing
