/*
 * Compares fstat results: device numbers for two character devices, device and inode otherwise; a
 * descriptor that cannot be examined matches nothing.
 */
#include "host_shared/posix/same_file.h"

#include <sys/stat.h>

namespace tyx {

bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace tyx
