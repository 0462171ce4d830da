/*
 * Sends text through C's buffered stdout and flushes after each call, so it does not wait for
 * exit.
 */
#include "host_shared/posix/process_output.h"

#include <unistd.h>

#include <cstdio>

#include "host_shared/posix/same_file.h"

namespace tyx {

void ProcessOutput::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool ProcessOutput::SameAsStandardError() const { return SameFile(STDOUT_FILENO, STDERR_FILENO); }

}  // namespace tyx
