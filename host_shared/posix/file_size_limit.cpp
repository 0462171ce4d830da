/*
 * Ignores SIGXFSZ process-wide, a disposition that child processes inherit, across exec too.
 */
#include "host_shared/posix/file_size_limit.h"

#include <signal.h>

namespace tyx {

void TakeFileSizeLimitAsFailedWrites() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace tyx
