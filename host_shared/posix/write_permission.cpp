/*
 * Refuses on EACCES alone, or for root on a mode without any write bit.
 */
#include "host_shared/posix/write_permission.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tyx {

bool MayWriteAt(int folderFd, const char* name) {
  struct stat info {};
  if (::fstatat(folderFd, name, &info, 0) != 0) return errno != EACCES;
  if (::geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  // Adding or renaming entries in a folder takes search permission besides write.
  const int access = S_ISDIR(info.st_mode) ? W_OK | X_OK : W_OK;
  return ::faccessat(folderFd, name, access, AT_EACCESS) == 0 || errno != EACCES;
}

}  // namespace tyx
