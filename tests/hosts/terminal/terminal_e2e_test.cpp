// The whole program in a real terminal: tmux runs it in a pane, types real
// key sequences and reads the screen back, which is compared with the
// headless host's snapshot of the same moment. Each run records the exit
// code and the terminal's modes before and after. Skipped without tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_shared/terminal/terminal_picture.h"
#include "machine/cp437.h"

namespace tyx::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) {
    if (ch == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(ch);
    }
  }
  return quoted + "'";
}

// Runs a shell command; its standard output, and its exit status.
std::pair<std::string, int> Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(TrimRight(line));
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// A folder for one run, with the wrapper that runs the program in the pane:
// it records the terminal's modes before and after and the exit code.
class RunFolder {
 public:
  explicit RunFolder(const std::string& name) {
    path_ = fs::temp_directory_path() / ("tyx-terminal-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    std::ofstream script(path_ / "run.sh");
    script << "cd \"$(dirname \"$0\")\"\n"
              "printf 'shell text before the program\\n'\n"
              "stty -g > stty.before\n"
              "sh -c 'echo $$ > pid; exec \"$0\" --display=terminal \"$@\"' " << Quote(TYX_APPLY_BINARY) << " \"$@\"\n"
              "code=$?\n"
              "stty -g > stty.after\n"
              "echo $code > exit.tmp && mv exit.tmp exit.code\n"
              // Keeps the pane as the program left it (a dead pane's notice would move it).
              "exec sleep 600\n";
  }
  ~RunFolder() { fs::remove_all(path_); }

  const fs::path& path() const { return path_; }
  std::optional<int> ExitCode() const {
    if (!fs::exists(path_ / "exit.code")) return std::nullopt;
    return std::stoi(ReadText(path_ / "exit.code"));
  }
  pid_t Pid() const { return static_cast<pid_t>(std::stol(ReadText(path_ / "pid"))); }
  std::string SttyBefore() const { return ReadText(path_ / "stty.before"); }
  std::string SttyAfter() const { return ReadText(path_ / "stty.after"); }

 private:
  fs::path path_;
};

// A tmux server of its own with one pane of a fixed size.
class Pane {
 public:
  // `environment`: variables for the program, such as its TERM and locale.
  // With `jobControl` the run is a job of an interactive shell, which a
  // terminal stop can stop. `arguments`: the program's, after --display.
  Pane(const RunFolder& folder, int columns, int rows, const std::string& environment = "TERM=tmux-256color",
       bool jobControl = false, const std::string& arguments = "")
      : columns_(columns), rows_(rows) {
    static int counter = 0;
    socket_ = "tyx-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::string run =
        "sh " + Quote((folder.path() / "run.sh").string()) + (arguments.empty() ? "" : " " + arguments);
    const std::string command = "env COLORTERM= " + environment + " " + (jobControl ? "bash --norc --noprofile -i" : run);
    Tmux("new-session -d -s main -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " + Quote(command));
    if (jobControl) {
      Text(run);
      Keys("Enter");
    }
  }
  ~Pane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& arguments) const {
    return Shell("tmux -L " + socket_ + " -f /dev/null " + arguments).first;
  }
  void Keys(const std::string& keys) const { Tmux("send-keys -t main " + keys); }
  void Text(const std::string& text) const { Tmux("send-keys -t main -l " + Quote(text)); }
  std::vector<std::string> Screen() const { return SplitLines(Tmux("capture-pane -p -t main")); }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // A tmux format of the pane, such as "#{cursor_flag}".
  std::string Format(const std::string& format) const {
    return TrimRight(Tmux("display-message -p -t main " + Quote(format)));
  }
  // Everything the program writes to the pane from now on goes to `file`.
  void Record(const fs::path& file) const { Tmux("pipe-pane -o -t main " + Quote("cat >> " + Quote(file.string()))); }

  // Reads the screen until `done` holds for it; false after the timeout.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
               std::chrono::milliseconds timeout = 5s) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (done(Screen())) return true;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(40ms);
    }
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = 5s) const {
    return WaitFor([&](const std::vector<std::string>& lines) { return Contains(lines, text); }, timeout);
  }

 private:
  std::string socket_;
  int columns_;
  int rows_;
};

std::optional<int> WaitForExit(const RunFolder& folder, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (const auto code = folder.ExitCode()) return code;
    std::this_thread::sleep_for(20ms);
  }
  return folder.ExitCode();
}

// ---- The headless host's snapshots of the same moments -----------------------

struct Snapshot {
  bool graphics = false;
  std::vector<std::string> lines;  // what the screen reads, right-trimmed
};

std::string JsonString(const std::string& json, std::size_t& pos) {
  std::string out;
  ++pos;  // the opening quote
  while (pos < json.size() && json[pos] != '"') {
    if (json[pos] == '\\') ++pos;
    out.push_back(json[pos++]);
  }
  ++pos;
  return out;
}

// The text screen's lines, or the graphics screen's runs laid on the cell
// grid, as the terminal must show them.
Snapshot ReadSnapshot(const fs::path& path) {
  const std::string json = ReadText(path);
  Snapshot snapshot;
  snapshot.graphics = json.find("\"mode\": \"graphics\"") != std::string::npos;
  if (!snapshot.graphics) {
    std::size_t pos = json.find("\"lines\": [");
    if (pos == std::string::npos) return snapshot;
    pos = json.find('[', pos) + 1;
    while (pos < json.size() && json[pos] != ']') {
      if (json[pos] == '"') {
        snapshot.lines.push_back(TrimRight(JsonString(json, pos)));
      } else {
        ++pos;
      }
    }
    return snapshot;
  }
  std::vector<std::u32string> grid(kGraphicsCellRows, std::u32string(kTextColumns, U' '));
  const std::regex run(R"re(\{"left": (\d+), "top": (\d+), "colour": \d+, "text": ")re");
  std::vector<TextRun> runs;
  std::vector<std::string> texts;  // UTF-8
  for (auto it = std::sregex_iterator(json.begin(), json.end(), run); it != std::sregex_iterator(); ++it) {
    std::size_t pos = static_cast<std::size_t>(it->position() + it->length() - 1);
    texts.push_back(JsonString(json, pos));
    runs.push_back(TextRun{std::stoi((*it)[1]), std::stoi((*it)[2]), 0, ""});
  }
  const std::vector<int> rows = GraphicsRunRows(runs);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string& text = texts[i];
    const int row = rows[i];
    int column = GraphicsCellColumn(runs[i].left);
    std::size_t at = 0;
    char32_t cp = 0;
    while (DecodeUtf8(text, at, cp)) {
      const std::uint8_t code = GraphicsCellCode(UnicodeToCp437(cp).value_or(' '));
      if (code != ' ' && column >= 0 && column < kTextColumns && row >= 0 && row < kGraphicsCellRows) {
        grid[row][column] = Cp437GraphicForm(code);
      }
      ++column;
    }
  }
  for (const std::u32string& row : grid) {
    std::string line;
    for (const char32_t cp : row) AppendUtf8(line, cp);
    snapshot.lines.push_back(TrimRight(line));
  }
  return snapshot;
}

// Runs the program headless with the key script; the snapshot `name`.
Snapshot HeadlessSnapshot(const std::string& script, const std::string& name, const fs::path& dir) {
  fs::create_directories(dir);
  const auto [output, code] = Shell("cd " + Quote(dir.string()) + " && " + Quote(TYX_APPLY_BINARY) +
                                    " --display=headless --snapshots=snaps --keys=" + Quote(script) + " </dev/null");
  EXPECT_EQ(code, 0) << output;
  return ReadSnapshot(dir / "snaps" / (name + ".json"));
}

// The snapshot as a pane larger than it shows it: in the middle.
std::vector<std::string> Centred(const Snapshot& snapshot, const Pane& pane) {
  const std::size_t snapshotRows = snapshot.graphics ? kGraphicsCellRows : snapshot.lines.size();
  std::vector<std::string> lines((pane.Rows() - snapshotRows) / 2);
  const std::string margin((pane.Columns() - kTextColumns) / 2, ' ');
  for (const std::string& line : snapshot.lines) lines.push_back(line.empty() ? line : margin + line);
  return lines;
}

// The pane shows exactly the snapshot, centred.
bool ShowsSnapshot(const std::vector<std::string>& screen, const Snapshot& snapshot, const Pane& pane) {
  const std::vector<std::string> want = Centred(snapshot, pane);
  for (std::size_t row = 0; row < std::max(screen.size(), want.size()); ++row) {
    if ((row < screen.size() ? screen[row] : "") != (row < want.size() ? want[row] : "")) return false;
  }
  return true;
}

std::string Describe(const std::vector<std::string>& screen, const Snapshot& snapshot, const Pane& pane) {
  const std::vector<std::string> lines = Centred(snapshot, pane);
  std::string text = "pane | snapshot, rows that differ:\n";
  for (std::size_t row = 0; row < std::max(screen.size(), lines.size()); ++row) {
    const std::string shown = row < screen.size() ? screen[row] : "";
    const std::string want = row < lines.size() ? lines[row] : "";
    if (shown != want) text += std::to_string(row + 1) + ": [" + shown + "]\n    [" + want + "]\n";
  }
  return text;
}

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").second != 0) GTEST_SKIP() << "tmux is not installed";
  }
};

constexpr const char* kMenuLine = "[Q] :  Quit";

TEST_F(TerminalEndToEnd, MenuInstructionsAndQuitLookAsHeadlessAndLeaveTheTerminalAsFound) {
  RunFolder folder("menu");
  const Snapshot menu = HeadlessSnapshot("{Snap:menu}q", "menu", folder.path() / "headless-menu");
  const Snapshot info = HeadlessSnapshot("b{Snap:info}xq", "info", folder.path() / "headless-info");
  Pane pane(folder, 100, 62);

  auto showsMenu = [&](const std::vector<std::string>& screen) { return ShowsSnapshot(screen, menu, pane); };
  ASSERT_TRUE(pane.WaitFor(showsMenu)) << Describe(pane.Screen(), menu, pane);
  pane.Keys("F1");  // 0, then 59: two redraws of the same menu
  pane.Keys("b");
  ASSERT_TRUE(pane.WaitFor([&](const auto& screen) { return ShowsSnapshot(screen, info, pane); }))
      << Describe(pane.Screen(), info, pane);
  // The instructions' paragraphs hold together, on the row below each other.
  const auto page = pane.Screen();
  const auto we = std::find_if(page.begin(), page.end(), [](const std::string& line) { return line.ends_with("We"); });
  ASSERT_NE(we, page.end());
  EXPECT_NE((we + 1)->find("are in #TYX"), std::string::npos) << *(we + 1);
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor(showsMenu)) << Describe(pane.Screen(), menu, pane);
  // The menu in colour: the logo red, Quit blue.
  const std::string coloured = pane.Tmux("capture-pane -p -e -t main");
  EXPECT_NE(coloured.find("\x1B[31m"), std::string::npos);
  EXPECT_NE(coloured.find("\x1B[34m[Q] :  Quit"), std::string::npos) << coloured;

  pane.Keys("PgDn");  // 0, then 81, the code of Q
  ASSERT_TRUE(pane.WaitForText("dRUb/TYX '96", 8s)) << ::testing::PrintToString(pane.Screen());
  EXPECT_EQ(WaitForExit(folder, 8s), 0);
  EXPECT_EQ(folder.SttyAfter(), folder.SttyBefore());
  // The shell's screen is back, as it was.
  const auto after = pane.Screen();
  EXPECT_EQ(after.at(0), "shell text before the program");
  EXPECT_FALSE(Contains(after, kMenuLine));
}

TEST_F(TerminalEndToEnd, BreaksHangUpsAndTerminationEndWith255AndRestoreTheTerminal) {
  enum class How { CtrlC, Hangup, Terminate };
  const struct Case {
    const char* name;
    bool inQuestionnaire;
    How how;
  } cases[] = {
      {"ctrl-c", false, How::CtrlC},
      {"ctrl-c-typing", true, How::CtrlC},
      {"hangup-pause", true, How::Hangup},
      {"terminate", false, How::Terminate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFolder folder(c.name);
    Pane pane(folder, 100, 62);
    ASSERT_TRUE(pane.WaitForText(kMenuLine));
    if (c.inQuestionnaire) {
      pane.Keys("a");
      ASSERT_TRUE(pane.WaitForText("So..", 6s));
    }
    const auto start = Clock::now();
    switch (c.how) {
      case How::CtrlC:
        pane.Keys("C-c");
        break;
      case How::Hangup:
        kill(folder.Pid(), SIGHUP);
        break;
      case How::Terminate:
        kill(folder.Pid(), SIGTERM);
        break;
    }
    EXPECT_EQ(WaitForExit(folder, 4s), 255);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(folder.SttyAfter(), folder.SttyBefore());
    EXPECT_FALSE(fs::exists(folder.path() / "apply.nfo"));
    const auto after = pane.Screen();
    EXPECT_EQ(after.at(0), "shell text before the program");
    EXPECT_EQ(after.at(1), "^C");
  }
}

TEST_F(TerminalEndToEnd, ResizingShowsThePartThatFitsAndAsksForWidth) {
  RunFolder folder("resize");
  Pane pane(folder, 100, 62);
  ASSERT_TRUE(pane.WaitForText(kMenuLine));
  // A storm of sizes, ending narrow and short.
  for (const char* size : {"-x 90 -y 40", "-x 70 -y 30", "-x 85 -y 50", "-x 60 -y 20"}) {
    pane.Tmux(std::string("resize-window -t main ") + size);
  }
  ASSERT_TRUE(pane.WaitForText("Please widen the terminal to 80 columns (it has 60)."))
      << ::testing::PrintToString(pane.Screen());
  // Narrower still: the request wraps.
  pane.Tmux("resize-window -t main -x 40 -y 20");
  ASSERT_TRUE(pane.WaitFor([](const std::vector<std::string>& screen) {
    return screen.size() == 20 && screen[18] == "Please widen the terminal to 80 columns" && screen[19] == "(it has 40).";
  })) << ::testing::PrintToString(pane.Screen());
  // 80 wide and 24 high: the whole menu, which spans 16 rows.
  pane.Tmux("resize-window -t main -x 80 -y 24");
  ASSERT_TRUE(pane.WaitFor([](const std::vector<std::string>& screen) {
    return screen.size() == 24 && Contains(screen, kMenuLine) && Contains(screen, "___________     _____________") &&
           !Contains(screen, "Please widen");
  })) << ::testing::PrintToString(pane.Screen());
  pane.Keys("q");
  EXPECT_EQ(WaitForExit(folder, 8s), 0);
  EXPECT_EQ(folder.SttyAfter(), folder.SttyBefore());
}

// A Latin-1 locale of the test's own, made with localedef; where none can
// be made, the locale's name alone tells the set.
std::string Latin1Environment(const fs::path& folder) {
  const fs::path locales = folder / "locales";
  fs::create_directories(locales);
  Shell("localedef -i en_US -f ISO-8859-1 " + Quote((locales / "latin1").string()));
  if (fs::exists(locales / "latin1" / "LC_CTYPE")) return "LOCPATH=" + Quote(locales.string()) + " LANG=latin1";
  return "LANG=en_US.ISO-8859-1";
}

bool AllAscii(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

TEST_F(TerminalEndToEnd, TerminalsThatAreNotUtf8GetTheirOwnCharactersAndTheirOwnLines) {
  RunFolder folder("charset");
  // tmux shows a character of the alternate set by its VT100 letter: x for a vertical line.
  Snapshot menu = HeadlessSnapshot("{Snap:menu}q", "menu", folder.path() / "headless-menu");
  for (std::string& line : menu.lines) {
    for (std::size_t at; (at = line.find("\u2502")) != std::string::npos;) line.replace(at, 3, "x");
  }
  const struct {
    const char* name;
    std::string environment;
    std::string echo;  // what typing o umlaut and e acute in Latin-1 shows
  } cases[] = {
      {"ascii", "LC_ALL=C", ""},
      {"latin1", Latin1Environment(folder.path()), "\xF6\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (" " + c.environment));
    RunFolder run(c.name);
    const fs::path raw = run.path() / "raw";
    Pane pane(run, 100, 62, "TERM=tmux-256color LC_ALL= LC_CTYPE= " + c.environment);
    pane.Record(raw);
    ASSERT_TRUE(pane.WaitFor([&](const auto& screen) { return ShowsSnapshot(screen, menu, pane); }))
        << Describe(pane.Screen(), menu, pane);
    // The lines are drawn in the alternate set (shift out, x, shift in).
    EXPECT_NE(pane.Tmux("capture-pane -p -e -t main").find("\x0Ex\x0F"), std::string::npos);

    pane.Keys("a");
    ASSERT_TRUE(pane.WaitForText("Handle ?", 30s));
    pane.Tmux("send-keys -t main -H f6 e9");
    if (!c.echo.empty()) {
      ASSERT_TRUE(pane.WaitFor([&](const auto&) { return ReadText(raw).find(c.echo) != std::string::npos; }))
          << ::testing::PrintToString(ReadText(raw));
    } else {
      std::this_thread::sleep_for(300ms);
    }
    pane.Keys("C-c");
    EXPECT_EQ(WaitForExit(run, 4s), 255);
    EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
    const std::string bytes = ReadText(raw);
    EXPECT_EQ(bytes.find("\xE2\x94\x82"), std::string::npos);  // no vertical line in UTF-8
    if (c.echo.empty()) {
      EXPECT_TRUE(AllAscii(bytes)) << ::testing::PrintToString(bytes);
    }
  }
}

TEST_F(TerminalEndToEnd, WithoutAnAlternateScreenTheProgramsScreenStaysAndItsLastLineStandsAlone) {
  for (const std::string term : {"linux", "vt100"}) {
    SCOPED_TRACE(term);
    {
      // Quit: the farewell's cleared 80x25 screen, with the cursor home.
      RunFolder folder("plain-quit-" + term);
      Pane pane(folder, 100, 62, "TERM=" + term);
      ASSERT_TRUE(pane.WaitForText(kMenuLine));
      pane.Keys("q");
      EXPECT_EQ(WaitForExit(folder, 12s), 0);
      const auto after = pane.Screen();
      EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](const std::string& line) { return line.empty(); }))
          << ::testing::PrintToString(after);
      EXPECT_EQ(pane.Format("#{cursor_x},#{cursor_y}"), "0,0");
      EXPECT_EQ(folder.SttyAfter(), folder.SttyBefore());
    }
    {
      // Ctrl-C at the menu: the menu stays, ^C on the row below it.
      RunFolder folder("plain-break-" + term);
      Pane pane(folder, 100, 62, "TERM=" + term);
      ASSERT_TRUE(pane.WaitForText(kMenuLine));
      pane.Keys("C-c");
      EXPECT_EQ(WaitForExit(folder, 4s), 255);
      const auto after = pane.Screen();
      const auto quit = std::find_if(after.begin(), after.end(),
                                     [](const std::string& line) { return line.find(kMenuLine) != std::string::npos; });
      ASSERT_NE(quit, after.end()) << ::testing::PrintToString(after);
      EXPECT_TRUE(quit->ends_with(kMenuLine)) << *quit;
      ASSERT_NE(quit + 1, after.end());
      EXPECT_EQ(*(quit + 1), "^C");
      EXPECT_EQ(folder.SttyAfter(), folder.SttyBefore());
    }
  }
}

TEST_F(TerminalEndToEnd, AfterASuspensionTheMenuIsWholeAndTheCursorHiddenAgain) {
  RunFolder folder("suspend");
  Pane pane(folder, 100, 62, "TERM=tmux-256color", true);
  ASSERT_TRUE(pane.WaitForText(kMenuLine));
  EXPECT_EQ(pane.Format("#{cursor_flag}"), "0");
  kill(folder.Pid(), SIGTSTP);
  // The shell's screen is back, with its cursor.
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return !Contains(screen, kMenuLine); }))
      << ::testing::PrintToString(pane.Screen());
  EXPECT_TRUE(Contains(pane.Screen(), "shell text before the program"));
  EXPECT_EQ(pane.Format("#{cursor_flag}"), "1");
  kill(folder.Pid(), SIGCONT);
  EXPECT_TRUE(pane.WaitFor([&](const auto& screen) {
    return Contains(screen, kMenuLine) && Contains(screen, "___________     _____________") &&
           pane.Format("#{cursor_flag}") == "0";
  })) << pane.Format("cursor #{cursor_flag}: ") << ::testing::PrintToString(pane.Screen());
  pane.Keys("q");
  EXPECT_EQ(WaitForExit(folder, 12s), 0);
  EXPECT_EQ(folder.SttyAfter(), folder.SttyBefore());
}

TEST_F(TerminalEndToEnd, AReportThatCannotBeWrittenShowsItsRuntimeErrorOnce) {
  // Without an alternate screen the console's line stays on the screen.
  RunFolder folder("runtime-error");
  fs::create_directories(folder.path() / "apply.nfo");  // refused: access denied, 5
  Pane pane(folder, 100, 62, "TERM=vt100");
  ASSERT_TRUE(pane.WaitForText(kMenuLine));
  pane.Keys("a");
  for (int answer = 0; answer < 12; ++answer) {
    pane.Text("x");
    pane.Keys("Enter");
  }
  pane.Text("y");
  pane.Text("me@example.org");
  pane.Keys("Enter");
  pane.Text("x");  // the closing line's key
  EXPECT_EQ(WaitForExit(folder, 120s), 5);
  // Written at the cursor, after the closing line, the line wraps: read
  // the screen without its spaces.
  const auto after = pane.Screen();
  std::string text;
  for (const std::string& line : after) {
    for (const char ch : line) {
      if (ch != ' ') text.push_back(ch);
    }
  }
  const std::string line = "Runtimeerror005at0001:0010.";
  EXPECT_NE(text.find(line), std::string::npos) << ::testing::PrintToString(after);
  EXPECT_EQ(text.find(line), text.rfind(line)) << ::testing::PrintToString(after);
  EXPECT_EQ(folder.SttyAfter(), folder.SttyBefore());
}

// The whole questionnaire typed in a pane run with `arguments`; the
// report it wrote, read from `where` (the run's folder, its report's path
// in it), compared with the headless host's.
void PlayQuestionnaire(RunFolder& folder, const std::string& arguments,
                       const std::function<fs::path(const fs::path&)>& where) {
  // Answers typed ahead are kept until the program reads them, as on the PC.
  const std::vector<std::string> answers = {"Zark", "ZK", "Sweden", "17", "m", "none", "Fairlight",
                                            "coding", "3 years", "fun", "", "\xC3\xA9t\xC3\xA9"};
  std::string script = "a";
  for (const std::string& answer : answers) script += answer + "{Enter}";
  script += "yme@example.org{Enter}{Snap:closing}xq";
  const Snapshot closing = HeadlessSnapshot(script, "closing", folder.path() / "headless");

  Pane pane(folder, 100, 62, "TERM=tmux-256color", false, arguments);
  ASSERT_TRUE(pane.WaitForText(kMenuLine));
  pane.Keys("a");
  for (const std::string& answer : answers) {
    if (!answer.empty()) pane.Text(answer);
    pane.Keys("Enter");
  }
  pane.Text("y");
  pane.Text("me@example.org");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor([&](const auto& screen) { return ShowsSnapshot(screen, closing, pane); }, 120s))
      << Describe(pane.Screen(), closing, pane);
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForText(kMenuLine));
  pane.Keys("q");
  EXPECT_EQ(WaitForExit(folder, 8s), 0);
  EXPECT_EQ(folder.SttyAfter(), folder.SttyBefore());
  const std::string report = ReadText(where(folder.path()));
  EXPECT_EQ(report, ReadText(folder.path() / "headless" / "apply.nfo"));
  EXPECT_NE(report.find(" [ \x82t\x82 ]"), std::string::npos);  // é is code 130 in the report
}

TEST_F(TerminalEndToEnd, TheQuestionnaireReadsAsHeadlessAndWritesTheSameReport) {
  RunFolder folder("questionnaire");
  PlayQuestionnaire(folder, "", [](const fs::path& run) { return run / "apply.nfo"; });
}

// An SSH login's: a folder of its own for the finished application under
// --reports, named by the time and the handle; nothing in the working folder.
TEST_F(TerminalEndToEnd, WithReportsEachFinishedApplicationGetsAFolderOfItsOwn) {
  RunFolder folder("reports");
  fs::create_directories(folder.path() / "reports");
  PlayQuestionnaire(folder, "--reports=reports --idle-minutes=5", [](const fs::path& run) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(run / "reports")) found.push_back(entry.path());
    EXPECT_EQ(found.size(), 1u);
    EXPECT_TRUE(!found.empty() && found[0].filename().string().ends_with("Z-Zark")) << found[0];
    EXPECT_FALSE(fs::exists(run / "apply.nfo"));
    return found.empty() ? run / "reports" : found[0] / "apply.nfo";
  });
}

}  // namespace
}  // namespace tyx::testing
