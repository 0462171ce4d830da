// The inbox's screens on the byte hosts, by this suite's means: the inbox
// runs in a child on the terminal host over a pseudo-terminal and on the
// door over a socket pair, typed at from the far end, which then goes; what
// reached the person, played into a terminal, is the machine's screen, and
// that screen is the headless host's for the same keys: the list, the
// detail, a vote, a note, a decision, and an application whose answers hold
// escape sequences and C1 codes, which never reach the person raw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "hosts/door/door_host.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "hosts/terminal/terminal_host.h"
#include "inbox/inbox_program.h"
#include "inbox/store/inbox_store.h"
#include "machine/console.h"
#include "machine/program_end.h"
#include "machine/cp437.h"
#include "machine/escaped_text.h"
#include "questionnaire/report_format.h"
#include "tests/conformance/byte_lines.h"
#include "tests/conformance/child_run.h"
#include "tests/conformance/terminal_model.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using inbox::InboxStore;

ApplicationRecord Applicant(const std::string& handle, const std::string& country) {
  ApplicationRecord r;
  r.handle = handle;
  r.handleAbbreviation = handle.substr(0, 2);
  r.country = country;
  r.age = "17";
  r.applyingFor = "coding";
  r.reason1 = "fun";
  r.internetAccessKey = 'y';
  r.contact = "me@example.org";
  return r;
}

// An inbox of three: Zark, Hexfern and one whose answers are hostile.
void MakeInbox(const std::string& path) {
  InboxStore store(path, true, [] { return inbox::UnixSeconds{1'800'000'000}; });
  InboxStore::Collection collection(store, "collector");
  ApplicationRecord hostile = Applicant("Evil\x1b]0;pwned\x07\x1b[2J", "\x9b" "31m\x9d" "8;;x\x9c");
  hostile.reason1 = "\r\x08\x08hidden\x1b[8m";
  const std::pair<ApplicationRecord, inbox::UnixSeconds> applications[] = {
      {Applicant("Zark", "Sweden"), 1'700'000'000}, {Applicant("Hexfern", "Norway"), 1'700'090'000},
      {hostile, 1'700'180'000}};
  int n = 0;
  for (const auto& [record, time] : applications) {
    inbox::FoundItem item;
    item.kind = "file";
    item.path = "/srv/applications/" + std::to_string(++n) + "/apply.nfo";
    item.time = time;
    item.recognition.record = record;
    collection.Add(item);
  }
  collection.Commit();
}

enum class Kind { Headless, Terminal, Door };  // headless is every case's reference

struct Seen {
  int exitCode = -1;
  std::vector<std::string> machine;  // rows as code page 437 codes
  std::vector<std::string> person;   // what reached the person, played into a terminal
  std::string received;
};

std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The keys as the headless host's script: Enter as {Enter}.
std::string Script(const std::string& keys) {
  std::string script;
  for (const char c : keys) script += c == '\r' ? std::string("{Enter}") : c == '{' ? std::string("{{") : std::string(1, c);
  return script;
}

// Runs the inbox in a child on the host of `kind`, types `keys`, lets the
// person go and reports what the machine and the person had on screen.
Seen RunInbox(Kind kind, const std::string& database, const std::string& keys) {
  const ChildOutcome outcome = RunInChild(
      [&]() -> std::string {
        std::unique_ptr<ByteLine> line;
        std::unique_ptr<Host> host;
        if (kind == Kind::Headless) {
          HeadlessOptions options;
          options.script = ParseKeyScript(Script(keys));
          host = std::make_unique<HeadlessHost>(std::move(options));
        } else if (kind == Kind::Terminal) {
          line = MakeControllingPty();
          host = CreateTerminalHost(TerminalColours::Ansi16, 5s);
        } else {
          line = MakeSocketLine();
          DoorHostSettings settings;
          settings.inputFd = settings.outputFd = line->HostFd();
          settings.charset = CharsetChoice::Utf8;
          settings.screenRows = 25;
          settings.stalledLine = 5s;
          host = CreateDoorHost(settings);
        }
        Machine machine;
        if (line) {
          Machine scratch;
          host->PauseUntil(scratch, 0);  // the host's start, before the keys
          line->Type(keys);
          line->HangUp(2s);
        }
        Console console(machine, *host);
        InboxStore store(database, false);
        const int code = RunToEnd(*host, machine, "tyx-inbox", [&] { return inbox::RunInbox(console, store, "hexfern"); });
        std::string report = std::to_string(code) + "\n";
        for (int row = 0; row < machine.text.Rows(); ++row) {
          std::string codes;
          for (int column = 0; column < machine.text.Columns(); ++column) {
            const std::uint8_t ch = machine.text.At(column, row).ch;
            codes.push_back(static_cast<char>(ch == 0 ? ' ' : ch));
          }
          report += Hex(codes) + "\n";
        }
        if (line) {
          std::this_thread::sleep_for(300ms);
          report += Hex(line->Received()) + "\n";
        }
        return report;
      },
      30s, [] {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("COLORTERM");
      });
  Seen seen;
  if (!outcome.finished) return seen;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = outcome.said.find('\n'); end != std::string::npos; end = outcome.said.find('\n', start)) {
    lines.push_back(outcome.said.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 26) {
    seen.received = outcome.said;
    return seen;
  }
  seen.exitCode = std::atoi(lines[0].c_str());
  for (int row = 1; row <= 25; ++row) seen.machine.push_back(Unhex(lines[static_cast<std::size_t>(row)]));
  if (lines.size() > 26) {
    seen.received = Unhex(lines[26]);
    TerminalModel terminal(80, 25, true);
    terminal.Feed(seen.received);
    for (int row = 0; row < 25; ++row) seen.person.push_back(terminal.Row(row));
  }
  return seen;
}

struct ScreenCase {
  const char* name;
  std::string keys;
  const char* shows;  // in the machine's screen, code page 437
};

const ScreenCase kCases[] = {
    {"list", "", "Zark           Za"},
    {"detail", "\r", " handle             : Evil"},
    {"vote", "\ry", "You voted yes on #3."},
    {"note", "\reGood intro\r", "Your note is on #3."},
    {"decision", "\rda", "#3 is accepted now."},
    {"hostile", "\r", " country            : \x9b" "31m\x9d" "8;;x\x9c"},
};

void PrintTo(Kind kind, std::ostream* out) { *out << (kind == Kind::Terminal ? "terminal" : "door"); }
void PrintTo(const ScreenCase& screen, std::ostream* out) { *out << screen.name; }

class InboxScreens : public ::testing::TestWithParam<std::tuple<Kind, ScreenCase>> {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '-' : c;
    folder_ = fs::temp_directory_path() / ("tyx-inbox-screens-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string FreshInbox(const std::string& name) {
    const std::string path = (folder_ / (name + ".sqlite")).string();
    MakeInbox(path);
    return path;
  }
  fs::path folder_;
};

TEST_P(InboxScreens, WhatReachesThePersonIsTheHeadlessScreen) {
  const auto& [kind, screen] = GetParam();
  const Seen headless = RunInbox(Kind::Headless, FreshInbox("headless"), screen.keys);
  ASSERT_EQ(headless.machine.size(), 25u) << headless.received;
  EXPECT_EQ(headless.exitCode, kExitScriptEnded);
  bool found = false;
  for (const std::string& row : headless.machine) found = found || row.find(screen.shows) != std::string::npos;
  EXPECT_TRUE(found) << "the headless screen does not show " << QuotedText(screen.shows);

  const std::string database = FreshInbox("host");
  const Seen seen = RunInbox(kind, database, screen.keys);
  ASSERT_EQ(seen.machine.size(), 25u) << seen.received;
  EXPECT_EQ(seen.exitCode, kExitBreak) << "the person went";
  ASSERT_EQ(seen.person.size(), 25u);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(seen.person[static_cast<std::size_t>(row)], seen.machine[static_cast<std::size_t>(row)])
        << "row " << row + 1 << ": what reached the person is not the machine's screen";
    EXPECT_EQ(seen.machine[static_cast<std::size_t>(row)], headless.machine[static_cast<std::size_t>(row)])
        << "row " << row + 1 << ": not the headless screen";
  }
  // The planted sequences never went out as bytes.
  EXPECT_EQ(seen.received.find("\x1b]0;"), std::string::npos);
  EXPECT_EQ(seen.received.find("pwned\x07"), std::string::npos);
  EXPECT_EQ(seen.received.find('\x07'), std::string::npos);
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < seen.received.size()) {
    if (DecodeUtf8(seen.received, at, cp)) {
      ASSERT_FALSE(cp >= 0x80 && cp < 0xa0) << "a C1 control went out";
    }
  }
  // The change the keys asked for is in the inbox.
  InboxStore store(database, false);
  const inbox::ApplicationDetail hostile = store.Application(3, "hexfern");
  if (std::string(screen.name) == "vote") {
    EXPECT_EQ(hostile.summary.ownVote, true);
  }
  if (std::string(screen.name) == "note") {
    ASSERT_EQ(hostile.notes.size(), 1u);
    EXPECT_EQ(hostile.notes[0].text, "Good intro");
  }
  if (std::string(screen.name) == "decision") {
    EXPECT_EQ(hostile.summary.status, inbox::ApplicationStatus::Accepted);
  }
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<Kind, ScreenCase>>& info) {
  const Kind kind = std::get<0>(info.param);
  return std::string(kind == Kind::Terminal ? "terminal" : "door") + "_" +
         std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Hosts, InboxScreens,
                         ::testing::Combine(::testing::Values(Kind::Terminal, Kind::Door),
                                            ::testing::ValuesIn(kCases)),
                         NameOf);

}  // namespace
}  // namespace tyx::testing
