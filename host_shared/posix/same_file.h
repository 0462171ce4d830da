#pragma once
// Whether two descriptors reach one file or device: standard error that is
// the caller's screen, standard output that is standard error.
namespace tyx {

// True when both lead to the same file, or to the same device (two opens of
// one terminal are one device, not one open file).
bool SameFile(int a, int b);

}  // namespace tyx
