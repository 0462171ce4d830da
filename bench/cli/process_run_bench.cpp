// Wall time of the real binary run headless from start to exit, as a user
// or a script sees it: process start, glyph tables, the menu, Quit.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

int RunBinary(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string binary = TYX_APPLY_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ProcessQuitFromTheMenu(benchmark::State& state) {
  for (auto _ : state) {
    if (RunBinary({"--display=headless", "--keys=q"}) != 0) state.SkipWithError("tyx-apply did not exit 0");
  }
}
BENCHMARK(BM_ProcessQuitFromTheMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
