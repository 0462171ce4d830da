// A file-size limit makes the write that passes it fail (EFBIG), as a full
// disk would, instead of killing the process.
#include "host_shared/posix/file_size_limit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tyx {
namespace {

TEST(FileSizeLimit, IsAFailedWriteNotADeath) {
  const std::string path = ::testing::TempDir() + "tyx-file-size-" + std::to_string(::getpid());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TakeFileSizeLimitAsFailedWrites();
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const ssize_t first = ::write(fd, "abcd", 4);
    const ssize_t beyond = ::write(fd, "e", 1);
    ::_exit(first == 4 && beyond < 0 && errno == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << ::strsignal(WTERMSIG(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tyx
