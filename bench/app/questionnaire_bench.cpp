// Whole runs of the program, headless from a key script: Quit from the
// menu, and a whole questionnaire.
//
//   tyx_questionnaire_bench               wall time on the virtual clock
//   tyx_questionnaire_bench --real-time   the same run in real time, against
//                                         the sum of its pauses and type-out steps
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/program_session.h"
#include "host_shared/posix/posix_file_system.h"
#include "host_shared/posix/process_output.h"
#include "hosts/headless/headless_host.h"

namespace {

// Apply, fourteen answers, the closing key, then Quit.
constexpr const char* kScript =
    "a"
    "Dr{Code:129}b{Enter}DRB{Enter}Sweden{Enter}19{Enter}male{Enter}TyX{Enter}none{Enter}"
    "demos and music{Enter}5 years{Enter}"
    "we code{Enter}we draw{Enter}we make music{Enter}"
    "yz4rk@tyx.example{Enter}"
    "x"
    "q";

struct Run {
  int exitCode = 0;
  std::uint64_t programMs = 0;  // the program's clock at the end
};

Run RunOnce(const std::vector<tyx::ScriptToken>& tokens, bool realTime) {
  tyx::HeadlessOptions options;
  options.script = tokens;
  options.realTime = realTime;
  tyx::HeadlessHost host(std::move(options));
  tyx::PosixFileSystem files;
  tyx::ProcessOutput output;
  tyx::ProgramSession session(host, files, output);
  const int code = session.Run();
  return {code, session.machine().clockMs};
}

void BM_QuitFromTheMenu(benchmark::State& state) {
  const auto tokens = tyx::ParseKeyScript("q");
  for (auto _ : state) benchmark::DoNotOptimize(RunOnce(tokens, false).exitCode);
}
BENCHMARK(BM_QuitFromTheMenu)->Unit(benchmark::kMillisecond);

void BM_WholeQuestionnaireVirtualClock(benchmark::State& state) {
  const auto tokens = tyx::ParseKeyScript(kScript);
  for (auto _ : state) benchmark::DoNotOptimize(RunOnce(tokens, false).exitCode);
}
BENCHMARK(BM_WholeQuestionnaireVirtualClock)->Unit(benchmark::kMillisecond);

// The real-time run's wall time against its program time, which is the sum
// of every pause and type-out step. Deadlines are absolute, so the two
// should differ only by the time of the last drawing.
int RealTimeCheck() {
  const auto tokens = tyx::ParseKeyScript(kScript);
  const Run planned = RunOnce(tokens, false);
  std::printf("program time (pauses and type-out steps): %llu ms\n",
              static_cast<unsigned long long>(planned.programMs));
  const auto start = std::chrono::steady_clock::now();
  const Run real = RunOnce(tokens, true);
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double off = 100.0 * (wallMs - static_cast<double>(planned.programMs)) / static_cast<double>(planned.programMs);
  std::printf("wall time with --real-time:               %.1f ms (%+.3f %%), exit %d\n", wallMs, off, real.exitCode);
  return real.exitCode == 0 && off > -0.5 && off < 0.5 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The report goes to a directory of its own.
  const auto directory = std::filesystem::temp_directory_path() / ("tyx-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  std::filesystem::current_path(directory);
  int result = 0;
  if (argc > 1 && std::strcmp(argv[1], "--real-time") == 0) {
    result = RealTimeCheck();
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(directory);
  return result;
}
