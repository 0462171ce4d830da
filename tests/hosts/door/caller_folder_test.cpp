// A caller's name made into their report folder's name: one safe file name,
// the same for the same name and different for different names.
#include "hosts/door/caller_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tyx::testing {
namespace {

TEST(CallerFolder, NamesBecomeOneSafeFileName) {
  const struct {
    std::string alias;
    std::string realName;
    std::string folder;
  } cases[] = {
      {"Zark", "Ann", "Zark"},
      {"Dark Angel", "", "Dark+Angel"},
      {"  Zark  ", "", "Zark"},
      {"Dr.Who_2-b", "", "Dr.Who_2-b"},
      {"../../etc", "", "%2E.%2F..%2Fetc"},
      {"..", "", "%2E."},
      {".", "", "%2E"},
      {"-rf", "", "%2Drf"},
      {"a/b\\c", "", "a%2Fb%5Cc"},
      {"bell\x07\x1B[2J", "", "bell%07%1B%5B2J"},
      {"100%+", "", "100%25%2B"},
      {"Z\x94rk", "", "Z%94rk"},  // code page 437 letters are written out
      {"", "Ann Example", "Ann+Example"},
      {" ", "  ", kUnnamedCallerFolder},
  };
  for (const auto& c : cases) EXPECT_EQ(CallerFolderName(c.alias, c.realName), c.folder) << c.alias;
}

TEST(CallerFolder, LongNamesAreCutButKeptApart) {
  const std::string longName(300, 'x');
  const std::string folder = CallerFolderName(longName, "");
  EXPECT_LE(folder.size(), kMaxFolderNameLength);
  EXPECT_EQ(folder.substr(0, 20), std::string(20, 'x'));
  EXPECT_NE(folder.find('~'), std::string::npos);
  EXPECT_EQ(CallerFolderName(longName, "someone else"), folder);  // the same name, the same folder

  // Names alike up to the cut, escapes never split, all distinct.
  std::set<std::string> folders;
  for (const char* tail : {"a", "b", "\x01", "\x02", " "}) {
    const std::string name = std::string(70, '/') + tail;
    const std::string made = CallerFolderName(name, "");
    EXPECT_LE(made.size(), kMaxFolderNameLength);
    EXPECT_EQ(made.find('/'), std::string::npos);
    EXPECT_EQ(made.substr(0, made.find('~')).size() % 3, 0u) << made;
    folders.insert(made);
  }
  EXPECT_EQ(folders.size(), 5u);
  // A name just at the length is kept whole, one above is cut.
  EXPECT_EQ(CallerFolderName(std::string(kMaxFolderNameLength, 'y'), ""), std::string(kMaxFolderNameLength, 'y'));
  EXPECT_NE(CallerFolderName(std::string(kMaxFolderNameLength + 1, 'y'), "").find('~'), std::string::npos);
}

}  // namespace
}  // namespace tyx::testing
