// What the inbox costs. A collect of 10,000 report files (random answers,
// one folder each, as the door keeps them) and one of 1,000 mails (a
// Maildir, half with the report attached and half with the page's mail
// text), each as the real tyx-inbox does it from start to exit, beside
// `cat` reading the same files: the counters give cat's time, the ratio
// (goal: at most 10) and the collect's peak memory (goal: under 64 MB).
// And moving one page down a list of 10,000 applications, key and drawing
// (goal: under 20 ms of processor time).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "inbox/inbox_keys.h"
#include "inbox/inbox_screen.h"
#include "machine/pc_keys.h"
#include "tests/inbox/fixtures.h"
#include "tests/support/random_records.h"

// Times whole child processes, plus one screen loop inside this process. The fixtures write their
// input files at first use and are then shared, so the file benchmarks can run in any order. They
// start the programs through Spawn and hand its wall time to the benchmark library as manual time,
// because the work happens in the child. The list benchmark starts no process and is timed by the
// library itself.
extern char** environ;

namespace {

using namespace tyx;
using namespace tyx::inbox;
using namespace tyx::inbox::fixtures;

// The defaults describe a program that never started: its exit code of -1 counts as a failure in
// Collect, like any other nonzero code.
struct Run {
  double seconds = 0;
  long peakKilobytes = 0;
  int exitCode = -1;
};

// Runs a program with its output thrown away: its wall time and peak memory.
Run Spawn(const std::vector<std::string>& arguments) {
  // The argument array takes writable char pointers, so they point into these copies, which must
  // stay alive and unresized until the spawn call.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  // The clock starts before the spawn, so creating and loading the process count in the time.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Run run;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this child alone, so the peak of an earlier run cannot show up in
  // this one; ru_maxrss is in kilobytes on Linux.
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKilobytes = usage.ru_maxrss;
  // A child ended by a signal has no exit code and also gives -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct Fixture {
  fs::path root;
  std::vector<std::string> files;
};

const Fixture& ReportFiles() {
  // Built once, at the first call, which comes before the timed loop; the fixed seed starts the
  // generator at the same point in every run.
  static const Fixture fixture = [] {
    Fixture made{FreshFolder("bench-reports"), {}};
    std::mt19937 random(10000);
    for (int i = 0; i < 10000; ++i) {
      const fs::path file = made.root / "applications" / ("2026-12-17T1015" + std::to_string(i)) / "apply.nfo";
      WriteFile(file, FormatReport(tyx::testing::RandomRecord(random, false)));
      made.files.push_back(file.string());
    }
    return made;
  }();
  return fixture;
}

const Fixture& Mails() {
  static const Fixture fixture = [] {
    Fixture made{FreshFolder("bench-mails"), {}};
    std::mt19937 random(1000);
    fs::create_directories(made.root / "Maildir" / "tmp");
    fs::create_directories(made.root / "Maildir" / "cur");
    for (int i = 0; i < 1000; ++i) {
      ApplicationRecord record = tyx::testing::RandomRecord(random, false);
      record.internetAccessKey = 'y';
      const std::string id = std::to_string(i) + "@bench.example";
      const std::string message =
          i % 2 ? Message(id, "Here it is.\r\n", {{"apply.nfo", "application/octet-stream", FormatReport(record)}})
                : Message(id, PageMailText(record), {});
      const fs::path file = made.root / "Maildir" / "new" / ("1700000000.M" + std::to_string(i) + "P1.bench");
      WriteFile(file, Unix(message));
      made.files.push_back(file.string());
    }
    return made;
  }();
  return fixture;
}

void Collect(benchmark::State& state, const Fixture& fixture, const fs::path& source) {
  // The database lies beside the source folder, not in it, so a collect does not meet its own
  // database among the files.
  const fs::path database = fixture.root / "inbox.sqlite";
  std::vector<std::string> cat = {"cat"};
  cat.insert(cat.end(), fixture.files.begin(), fixture.files.end());
  double catSeconds = 0;
  double inboxSeconds = 0;
  long peak = 0;
  for (auto _ : state) {
    // SQLite can leave -wal and -shm files beside a database; all three go, so that each pass
    // starts with nothing collected.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(database.string() + suffix);
    const Run read = Spawn(cat);
    const Run collect = Spawn({TYX_INBOX_BINARY, "--db=" + database.string(), "collect", source.string()});
    if (collect.exitCode != 0) state.SkipWithError("tyx-inbox collect failed");
    state.SetIterationTime(collect.seconds);
    catSeconds += read.seconds;
    inboxSeconds += collect.seconds;
    peak = std::max(peak, collect.peakKilobytes);
  }
  state.counters["cat_s"] = catSeconds / static_cast<double>(state.iterations());
  // The ratio is taken from the sums, not averaged per pass: collects of 0.6, 0.9 and 0.6 s
  // against three cats of 0.1 s give 2.1 / 0.3 = 7.
  state.counters["times_cat"] = inboxSeconds / catSeconds;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}

void BM_CollectTenThousandReportFiles(benchmark::State& state) {
  Collect(state, ReportFiles(), ReportFiles().root / "applications");
}
BENCHMARK(BM_CollectTenThousandReportFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CollectAThousandMails(benchmark::State& state) { Collect(state, Mails(), Mails().root / "Maildir"); }
BENCHMARK(BM_CollectAThousandMails)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A second collect of the same files: everything known already.
void BM_CollectTenThousandAgain(benchmark::State& state) {
  const Fixture& fixture = ReportFiles();
  const fs::path database = fixture.root / "again.sqlite";
  const std::vector<std::string> collect = {TYX_INBOX_BINARY, "--db=" + database.string(), "collect",
                                            (fixture.root / "applications").string()};
  // This untimed run fills the database, so the timed ones find it filled. It has its own file
  // name because Collect deletes inbox.sqlite.
  Spawn(collect);
  for (auto _ : state) state.SetIterationTime(Spawn(collect).seconds);
}
BENCHMARK(BM_CollectTenThousandAgain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_MoveOnePageInAListOfTenThousand(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<ApplicationSummary> applications;
  for (int i = 0; i < 10000; ++i) {
    ApplicationSummary summary;
    summary.id = i + 1;
    summary.received = 1'700'000'000 + i * 60;
    summary.record = tyx::testing::RandomRecord(random, false);
    summary.yes = i % 4;
    summary.no = i % 3;
    applications.push_back(std::move(summary));
  }
  InboxState inbox = StartState("hexfern", Thresholds{}, std::move(applications));
  TextScreen screen;
  screen.Reset(25, kNormalAttribute);
  const KeyPress pageDown = KeyPress::Extended(PcScanCode("PgDn"));
  const KeyPress home = KeyPress::Extended(PcScanCode("Home"));
  for (auto _ : state) {
    // Home replaces PgDn on the last row, so the keys keep moving for any number of iterations:
    // with 10,000 rows shown, selected at 9999 gives 10,000 >= 10,000.
    HandleKey(inbox, inbox.selected + 1 >= inbox.shown.size() ? home : pageDown);
    DrawInbox(inbox, screen);
    benchmark::DoNotOptimize(screen.Cells().data());
  }
}
BENCHMARK(BM_MoveOnePageInAListOfTenThousand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
