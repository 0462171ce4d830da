// The file map in docs/architecture.md names every source file where it is.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/layers/file_map.h"

namespace tyx::layers {
namespace {

namespace fs = std::filesystem;

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(FileMap, TheArchitectureDocumentMapsTheTree) {
  std::ifstream in(fs::path(TYX_SOURCE_ROOT) / "docs" / "architecture.md");
  std::ostringstream document;
  document << in.rdbuf();
  const std::vector<std::string> differences = CheckFileMap(TYX_SOURCE_ROOT, document.str());
  EXPECT_TRUE(differences.empty()) << Lines(differences);
}

// A map that has drifted: a new file and a new test folder it does not know,
// a file that is gone.
TEST(FileMap, NewFilesRemovedFilesAndUnlistedFoldersAreFound) {
  const fs::path root = fs::temp_directory_path() / ("tyx-file-map-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  for (const char* file : {"machine/console.h", "machine/console.cpp", "machine/cp437.cpp", "tests/machine/console_test.cpp",
                           "tests/hosts/door/telnet_test.cpp"}) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << "\n";
  }
  const std::string map =
      "# Architecture\n\n## File map\n\n```\n"
      "machine/             the machine layer\n"
      "  console, frame     the text console; the adapter's picture\n"
      "tests/machine/       the machine's tests\n"
      "```\n";
  EXPECT_EQ(Lines(CheckFileMap(root, map)), Lines({
                                                "machine/cp437 is not in the file map",
                                                "tests/hosts/door/ holds sources but is not in the file map",
                                                "the file map lists machine/frame, which is not there",
                                            }));
  fs::remove_all(root);
}

}  // namespace
}  // namespace tyx::layers
