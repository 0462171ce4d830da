// The tree walk of the checks, beside a process that makes and removes
// folders as a build and npm do: it never fails, never enters what it
// prunes, and always lists the files that stay.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/layers/source_tree.h"

namespace tyx::layers {
namespace {

namespace fs = std::filesystem;

class SourceTreeWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("tyx-source-tree-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    Write("machine/console.h");
    Write("hosts/web/web_host.cpp");
    Write("tests/hosts/web/page.mjs");
  }
  void TearDown() override {
    stop_ = true;
    for (std::thread& churn : churns_) churn.join();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void Write(const std::string& file) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << "x\n";
  }

  // Makes and removes a few levels of folders with files under `folder`
  // until the test ends, as fast as it can.
  void Churn(const fs::path& folder) {
    churns_.emplace_back([this, folder] {
      for (int round = 0; !stop_; ++round) {
        const fs::path top = folder / ("d" + std::to_string(round % 4));
        std::error_code ignored;
        fs::create_directories(top / "a" / "b", ignored);
        std::ofstream(top / "a" / "b" / "file.cpp") << "x\n";
        std::ofstream(top / "a" / "file.h") << "x\n";
        fs::remove_all(top, ignored);
      }
    });
  }

  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const fs::path& file : SourceFiles(root_)) names.push_back(file.lexically_relative(root_).generic_string());
    return names;
  }

  fs::path root_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> churns_;
};

const std::vector<std::string> kStayingFiles = {"hosts/web/web_host.cpp", "machine/console.h",
                                                "tests/hosts/web/page.mjs"};

TEST_F(SourceTreeWalk, BuildOutputInstalledPackagesAndHiddenFoldersAreNeverEntered) {
  for (const char* pruned : {"build/web", "tests/hosts/web/node_modules", ".git/objects"}) {
    fs::create_directories(root_ / pruned);
    Churn(root_ / pruned);
  }
  for (int walk = 0; walk < 300; ++walk) ASSERT_EQ(Listed(), kStayingFiles) << "walk " << walk;
}

// Folders in the walked part of the tree that vanish while they are listed
// or read are skipped; the files that stay are always there.
TEST_F(SourceTreeWalk, AFolderThatVanishesDuringTheWalkIsSkipped) {
  fs::create_directories(root_ / "tools/scratch");
  Churn(root_ / "tools/scratch");
  int sawChurn = 0;
  for (int walk = 0; walk < 2000; ++walk) {
    std::vector<std::string> listed;
    ASSERT_NO_THROW(listed = Listed()) << "walk " << walk;
    std::vector<std::string> staying;
    for (const std::string& name : listed) {
      if (name.rfind("tools/scratch/", 0) == 0) ++sawChurn;
      else staying.push_back(name);
    }
    ASSERT_EQ(staying, kStayingFiles) << "walk " << walk;
  }
  EXPECT_GT(sawChurn, 0) << "the churning folders were never seen, so the walk never met them";
}

TEST_F(SourceTreeWalk, AMissingRootIsAnError) {
  EXPECT_THROW(SourceFiles(root_ / "absent"), fs::filesystem_error);
}

}  // namespace
}  // namespace tyx::layers
