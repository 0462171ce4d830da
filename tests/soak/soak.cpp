// Soak run: random key scripts, generated from a model of the program's
// input points, go through the real binary in its headless host. Checks:
// it never crashes or hangs, it ends only with an exit code the model allows,
// every completed questionnaire leaves an apply.nfo of exactly 22 CR LF lines
// holding the answers typed, and the last picture holds only valid colours
// and cells. Every run is reproducible from its seed, printed on failure.
//
//   tyx_soak --runs N --seed S      (run seeds S .. S+N-1)
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

// What the program is expected to have done when the script ends.
struct Expectation {
  std::set<int> exitCodes;
  std::optional<std::vector<std::string>> report;  // the 14 answer fields + the Y/N key
};

// Builds a key script and, alongside, what the program must make of it.
class ScriptModel {
 public:
  explicit ScriptModel(std::uint32_t seed) : random_(seed) {}

  std::string script;
  Expectation expect;

  void Generate() {
    std::optional<std::uint8_t> pendingMenuKey;  // scan code left by an extended key
    for (int pass = 0; pass < 6; ++pass) {
      std::uint8_t key = 0;
      if (pendingMenuKey) {
        key = *pendingMenuKey;
        pendingMenuKey.reset();
      } else {
        const int choice = Pick(100);
        if (choice < 4) return Break();
        if (choice < 7) return RunOut();
        if (choice < 30) {
          key = Pick(2) ? 'a' : 'A';
          if (Pick(4) == 0) {  // F7: 0 redraws, 65 applies
            Emit("{F7}");
            key = 65;
          } else {
            EmitCode(key);
          }
        } else if (choice < 45) {
          key = Pick(2) ? 'b' : 'B';
          EmitCode(key);
        } else if (choice < 60) {
          EmitRandomKey(key);  // anything: the menu redraws unless it is a/b/q
          if (key == 0) continue;
        } else {
          return Quit(Pick(3) == 0 ? "{PgDn}" : (Pick(2) ? "q" : "Q"));
        }
      }
      switch (key) {
        case 'a': case 'A':
          if (!Questionnaire(pendingMenuKey)) return;
          break;
        case 'b': case 'B':
          pendingMenuKey = WaitKeyInput();
          break;
        case 'q': case 'Q':
          return Quit("");
        default:
          break;
      }
    }
    RunOut();
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

  void Emit(const std::string& token) {
    if (Pick(8) == 0) script += "{Wait:" + std::to_string(Pick(3000)) + "}";
    script += token;
  }

  void EmitCode(std::uint8_t code) {
    if (code == '{') return Emit("{{");
    if (code >= 32 && code < 127) return Emit(std::string(1, static_cast<char>(code)));
    Emit("{Code:" + std::to_string(code) + "}");
  }

  // A random key; code is its first code (0 for an extended key, whose scan
  // code is returned in scan).
  void EmitRandomKey(std::uint8_t& code, std::uint8_t* scan = nullptr) {
    static const char* kExtended[] = {"F1", "F2", "F9", "F10", "F11", "F12", "Up", "Down", "Left", "Right",
                                      "Home", "End", "PgUp", "Ins", "Del"};
    static const std::uint8_t kScans[] = {59, 60, 67, 68, 133, 134, 72, 80, 75, 77, 71, 79, 73, 82, 83};
    if (Pick(5) == 0) {
      const int k = Pick(15);
      Emit(std::string("{") + kExtended[k] + "}");
      code = 0;
      if (scan) *scan = kScans[k];
      return;
    }
    do {
      code = static_cast<std::uint8_t>(1 + Pick(255));
    } while (code == 'a' || code == 'A' || code == 'b' || code == 'B' || code == 'q' || code == 'Q');
    EmitCode(code);
  }

  // A key read by WaitKey and discarded; returns the scan code an extended
  // key leaves for the menu.
  std::optional<std::uint8_t> WaitKeyInput() {
    if (Pick(4) == 0) {
      static const std::pair<const char*, std::uint8_t> kKeys[] = {{"{F7}", 65}, {"{F8}", 66}, {"{F1}", 59}, {"{Up}", 72}};
      const auto& key = kKeys[Pick(4)];
      Emit(key.first);
      return key.second;
    }
    EmitCode(static_cast<std::uint8_t>(32 + Pick(95)));
    return std::nullopt;
  }

  // One edited line: random printable keys and editing keys, then Enter.
  // Returns the line the console keeps (at most 126 characters).
  std::string Line() {
    std::string line;
    const int keys = Pick(6) == 0 ? 130 + Pick(20) : Pick(30);
    for (int i = 0; i < keys; ++i) {
      const int kind = Pick(20);
      if (kind == 0) {
        Emit(Pick(2) ? "{Backspace}" : "{Ctrl-S}");
        if (!line.empty()) line.pop_back();
      } else if (kind == 1 && Pick(3) == 0) {
        Emit(Pick(2) ? "{Esc}" : "{Ctrl-A}");
        line.clear();
      } else if (kind == 2) {
        const bool all = Pick(2);
        Emit(all ? "{Ctrl-F}" : "{Ctrl-D}");
        do {
          if (line.size() >= previousLine_.size() || line.size() >= 126) break;
          line.push_back(previousLine_[line.size()]);
        } while (all);
      } else if (kind == 3) {
        Emit(Pick(2) ? "{Tab}" : "{F3}");  // ignored
      } else {
        const auto code = static_cast<std::uint8_t>(32 + Pick(224));
        EmitCode(code);
        if (line.size() < 126) line.push_back(static_cast<char>(code));
      }
    }
    Emit("{Enter}");
    previousLine_ = line;
    return line;
  }

  // Returns false when the script ended inside the questionnaire.
  bool Questionnaire(std::optional<std::uint8_t>& pendingMenuKey) {
    std::vector<std::string> answers;
    for (int i = 0; i < 12; ++i) {
      if (Pick(150) == 0) return Break(), false;
      answers.push_back(Line());
    }
    std::uint8_t yn = 0;
    std::uint8_t scan = 0;
    const int choice = Pick(6);
    if (choice == 0) yn = 'y', EmitCode(yn);
    else if (choice == 1) yn = 'Y', EmitCode(yn);
    else if (choice == 2) yn = 'n', EmitCode(yn);
    else if (choice == 3) yn = 13, Emit("{Enter}");
    else EmitRandomKey(yn, &scan);  // an extended key's scan code is dropped by the next line read
    answers.push_back(std::string(1, static_cast<char>(yn)));
    answers.push_back(Line());
    if (Pick(100) == 0) return RunOut(), false;
    pendingMenuKey = WaitKeyInput();
    expect.report = answers;
    return true;
  }

  // A Ctrl-Break is pressed patiently, when the program waits for the next
  // key: a timed one could land before keys typed ahead of it are read.
  void Break() {
    script += "{Break}";
    expect.exitCodes = {255};
  }
  void RunOut() { expect.exitCodes = {124}; }
  // Quits with key (none when a waiting scan code quits). A Ctrl-Break timed
  // after a patient Quit key lands in the farewell: acted on at its next
  // character (255) or never, in the final pause (0).
  void Quit(const std::string& key) {
    expect.exitCodes = {0};
    if (Pick(10) == 0 && !key.empty()) {
      script += key + "{Wait:" + std::to_string(Pick(7000)) + "}{Break}";
      expect.exitCodes = {0, 255};
    } else if (!key.empty()) {
      Emit(key);
    }
  }

  std::mt19937 random_;
  std::string previousLine_;
};

std::string ReportFor(const std::vector<std::string>& a) {
  const char* labels[] = {" handle             : ", " handle abbrev.     : ", " country            : ",
                          " age                : ", " sex                : ", " present affils     : ",
                          " past affils        : ", " applying for       : ", " have done that for : "};
  std::string r = "\r\n   okay, check if this dude is acceptable or not, he wants to know =) \r\n\r\n";
  for (int i = 0; i < 9; ++i) r += labels[i] + a[i] + "\r\n";
  r += " why wanna join & why we should let him in.\r\n";
  for (int i = 9; i < 12; ++i) r += " [ " + a[i] + " ]\r\n";
  r += " internet access? [Y/N] : " + a[12] + "\r\n";
  r += " e-mail or how to get in touch with dude.\r\n";
  r += " [ " + a[13] + " ]\r\n\r\n\r\n z4rk^tyx.. (yeah, I know it sucks)\r\n";
  return r;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the binary with a time limit; returns its exit code, or -signal.
int Run(const fs::path& dir, const fs::path& scriptFile, bool& hung) {
  const std::string binary = TYX_APPLY_BINARY;
  std::vector<std::string> args = {binary, "--display=headless", "--keys-file=" + scriptFile.string(),
                                   "--snapshots=" + (dir / "snaps").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return -1000;
  // SIGCHLD is blocked (main): wait for it with the time limit.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  hung = false;
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  while (waitpid(pid, &status, WNOHANG) != pid) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::seconds(0)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      hung = true;
      break;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    sigtimedwait(&childSignal, nullptr, &timeout);
  }
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

// The last picture: a palette PNG whose every pixel is a colour number.
std::string CheckPicture(const fs::path& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return "unreadable exit.png";
  if (!(image.format & PNG_FORMAT_FLAG_COLORMAP)) return "exit.png is not palette-indexed";
  image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  std::vector<png_byte> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, colormap.data())) return "unreadable exit.png";
  for (const png_byte p : pixels) {
    if (p > 15) return "a pixel outside the 16 colours";
  }
  if (!(image.width == 640 && (image.height == 480 || image.height == 400))) return "exit.png has a wrong size";
  return {};
}

std::string CheckRun(std::uint32_t seed, const fs::path& dir) {
  ScriptModel model(seed);
  model.Generate();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path scriptFile = dir / "keys.txt";
  std::ofstream(scriptFile, std::ios::binary) << model.script;
  bool hung = false;
  const int code = Run(dir, scriptFile, hung);
  if (hung) return "hung (killed after 20 s)";
  if (code < 0) return "ended by signal " + std::to_string(-code) + "\n" + ReadFile(dir / "err.txt");
  if (!model.expect.exitCodes.count(code)) {
    return "exit code " + std::to_string(code) + "\n" + ReadFile(dir / "err.txt") + ReadFile(dir / "out.txt");
  }
  const fs::path report = dir / "apply.nfo";
  if (model.expect.report) {
    if (!fs::exists(report)) return "no apply.nfo after a completed questionnaire";
    if (ReadFile(report) != ReportFor(*model.expect.report)) return "apply.nfo does not hold the answers typed";
  } else if (fs::exists(report)) {
    return "apply.nfo without a completed questionnaire";
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "keys.txt" && name != "snaps" && name != "apply.nfo" && name != "out.txt" && name != "err.txt") {
      return "a stray file left behind: " + name;
    }
  }
  return CheckPicture(dir / "snaps" / "exit.png");
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  std::uint32_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") runs = std::atol(argv[i + 1]);
    else if (option == "--seed") seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childSignal, nullptr);
  const fs::path dir = fs::temp_directory_path() / ("tyx-soak-" + std::to_string(getpid()));
  int failures = 0;
  for (long i = 0; i < runs; ++i) {
    const std::uint32_t runSeed = seed + static_cast<std::uint32_t>(i);
    const std::string problem = CheckRun(runSeed, dir);
    if (!problem.empty()) {
      ++failures;
      ScriptModel model(runSeed);
      model.Generate();
      std::cerr << "soak: seed " << runSeed << ": " << problem << "\n  script: " << model.script << "\n";
      if (failures >= 5) break;
    }
  }
  fs::remove_all(dir);
  std::cout << (runs - failures) << " passed, " << failures << " failed\n";
  return failures == 0 ? 0 : 1;
}
