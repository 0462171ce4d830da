/*
 * Checks that PlacedFiles, a wrapper around another file system, reports a file's name only after
 * its replacement has succeeded. Save drives the calls, and faults planned on the wrapped memory
 * file system make chosen steps fail.
 */
#include "machine/placed_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/memory_file_system.h"

namespace tyx {
namespace {

// Writes `name` through `files` in the four steps; the first error, or 0.
int Save(FileSystem& files, const std::string& name) {
  FileHandle handle = 0;
  if (const int error = files.CreateReplacement(name, handle)) return error;
  std::size_t written = 0;
  int error = files.Write(handle, "report", written);
  if (!error) error = files.Replace(handle);
  // Runs after a failed write or replace too, so the handle is not left open; the earlier error is
  // still the one returned.
  const int closed = files.Close(handle);
  return error ? error : closed;
}

TEST(PlacedFiles, TellsOfAFileOnlyOnceItIsInPlace) {
  auto memory = std::make_unique<testing::MemoryFileSystem>();
  // Kept because ownership moves into the wrapper below, while the test still has to plan faults.
  testing::MemoryFileSystem& inner = *memory;
  std::vector<std::string> placed;
  PlacedFiles files(std::move(memory), [&](const std::string& name) { placed.push_back(name); });

  inner.Fail(testing::MemoryFileSystem::Call::Replace, EIO);
  EXPECT_EQ(Save(files, "apply.nfo"), EIO);
  // The failed save above already made the first write, so the second is the one in the next save.
  inner.Fail(testing::MemoryFileSystem::Call::Write, ENOSPC, 2);
  EXPECT_EQ(Save(files, "apply.nfo"), ENOSPC);
  EXPECT_TRUE(placed.empty());  // nothing was put in place

  EXPECT_EQ(Save(files, "apply.nfo"), 0);
  EXPECT_EQ(placed, std::vector<std::string>{"apply.nfo"});
}

}  // namespace
}  // namespace tyx
