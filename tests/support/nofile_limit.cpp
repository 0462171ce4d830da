// Preloaded into the program by a test: lowers the descriptor limit to
// TYX_TEST_NOFILE once the dynamic loader has opened every library (a
// preloaded library's constructor runs after that), so the program starts
// normally and then finds no free file handle.
#include <sys/resource.h>

#include <cstdlib>

__attribute__((constructor)) static void LowerDescriptorLimit() {
  const char* limit = std::getenv("TYX_TEST_NOFILE");
  if (!limit) return;
  const rlim_t value = static_cast<rlim_t>(std::strtoul(limit, nullptr, 10));
  rlimit current{};
  getrlimit(RLIMIT_NOFILE, &current);
  current.rlim_cur = value;
  setrlimit(RLIMIT_NOFILE, &current);
}
