// Wall time of whole headless runs of the program on the virtual clock.
#include <benchmark/benchmark.h>

#include "app/program.h"
#include "app/program_end.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/posix/posix_file_system.h"

namespace {

// Each pass builds a fresh host, machine and program, so no state carries over, and that set-up is
// part of the measured time.
void RunScript(benchmark::State& state, const char* script) {
  // Parsed once, outside the timed loop; each pass copies the tokens because its options are moved
  // into the host.
  const auto tokens = tyx::ParseKeyScript(script);
  for (auto _ : state) {
    tyx::HeadlessOptions options;
    options.script = tokens;
    tyx::HeadlessHost host(std::move(options));
    tyx::Machine machine;
    tyx::Console console(machine, host);
    tyx::GraphicsScreen graphics(machine, console);
    tyx::PosixFileSystem files;
    tyx::Program program{console, graphics, files};
    const int code = tyx::RunToEnd(host, machine, [&] { return tyx::RunProgram(program); });
    // Keeps the result in use, so the optimiser cannot discard it.
    benchmark::DoNotOptimize(code);
  }
}

void BM_QuitFromTheMenu(benchmark::State& state) { RunScript(state, "q"); }
BENCHMARK(BM_QuitFromTheMenu)->Unit(benchmark::kMillisecond);

}  // namespace
