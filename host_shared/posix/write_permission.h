#pragma once
// Whether the permission bits let this process replace a file, or add and
// rename files in a folder: the one rule every file system of the program
// uses. Root may write anything, so for root only the bits count (any
// write bit): a report or folder made read-only on purpose is refused for
// root as for anyone, as the program's read-only check always was. A
// read-only file system is not refused here: the write itself then fails
// with its own error.
namespace tyx {

// `name` relative to the folder folderFd (AT_FDCWD: the current
// directory), links followed. Also true when it cannot be looked at for
// another reason than permission: the write then says what is wrong.
bool MayWriteAt(int folderFd, const char* name);

}  // namespace tyx
