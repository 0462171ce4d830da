#pragma once
// A file-size limit (ulimit -f) as a failed write, not a death: SIGXFSZ is
// ignored for the whole process, so the write that passes the limit fails
// with EFBIG and the program says so as it says a full disk (the report's
// runtime error 101). Set aside once, where the platform starts (the host
// registry), whatever host then runs.
namespace tyx {

void TakeFileSizeLimitAsFailedWrites();

}  // namespace tyx
