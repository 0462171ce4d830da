// The real program in a window on a virtual X display of its own: xdotool
// types the keys, xwd captures the window, and every captured moment must
// equal, pixel for pixel, the headless host's picture of the same moment
// scaled as the window scales it (the shared picture scaler).
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machine/cp437.h"
#include "tests/hosts/window/virtual_display.h"
#include "tests/hosts/window/window_e2e_support.h"
#include "tests/support/binary_support.h"

// Last: Xlib's macros would clash with the names of the headers above.
#include "tests/hosts/window/typed_keymap.h"

namespace tyx::testing {
namespace {

// Every character beyond ASCII that the tests type. Each gets a key of its
// own before the program starts (typed_keymap.h).
const std::vector<char32_t> kTypedCharacters = {U'\u00E5', U'\u00E9'};  // å é

class Desktop {
 public:
  explicit Desktop(const VirtualDisplay& display) : display_(display.Name()) {}

  // Sets the keyboard layout (the display's own without one) and gives the
  // characters the tests type keys of their own in it.
  bool UseLayout(const char* layout) const {
    if (layout) Shell(display_, std::string("setxkbmap ") + layout);
    return AddToKeymap(display_, kTypedCharacters);
  }
  // Waits for the program's window to be on the screen (it has its name a
  // moment before it is mapped, and only a mapped window takes the focus or
  // can be captured) and gives it the keyboard.
  bool FindWindow() {
    const std::string found = Shell(display_, "timeout 30 xdotool search --sync --onlyvisible --name '^TyX Apply$'");
    window_ = found.substr(0, found.find('\n'));
    if (window_.empty()) return false;
    Shell(display_, "timeout 10 xdotool windowfocus --sync " + window_);
    return true;
  }
  // Moved to the corner first: xwd captures only what is on the screen.
  void Resize(picture::Size size) const {
    Shell(display_, "xdotool windowmove " + window_ + " 0 0 windowsize " + window_ + " " +
                        std::to_string(size.width) + " " + std::to_string(size.height));
  }
  // An xdotool command that takes the window as its last argument.
  void OnWindow(const std::string& command) const { Shell(display_, "xdotool " + command + " " + window_); }
  void Key(const std::string& keys) const { Shell(display_, "xdotool key --delay 40 " + keys); }
  void Type(const std::string& text) const {
    std::size_t position = 0;
    for (char32_t cp = 0; position < text.size() && DecodeUtf8(text, position, cp);) {
      if (cp >= 0x80 && std::find(kTypedCharacters.begin(), kTypedCharacters.end(), cp) == kTypedCharacters.end()) {
        ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp) << " has no key; add it to kTypedCharacters";
      }
    }
    Shell(display_, "xdotool type --delay 40 " + ShellQuote(text));
  }
  Picture Capture() const { return ParseXwd(Shell(display_, "xwd -silent -id " + window_)); }
  // Makes `text` the primary selection or the clipboard, owned by xsel
  // (which stays behind to serve it, until the X server ends).
  void Select(const std::string& text, bool clipboard, const fs::path& folder) const {
    const fs::path file = folder / "selected.txt";
    std::ofstream(file, std::ios::binary) << text;
    Shell(display_, std::string("xsel --input ") + (clipboard ? "--clipboard" : "--primary") + " <" +
                        ShellQuote(file.string()) + " >/dev/null");
  }
  std::string Title() const {
    const std::string name = Shell(display_, "xdotool getwindowname " + window_);
    return name.substr(0, name.find('\n'));
  }
  // The middle button over the window.
  void MiddleClick() const { Shell(display_, "xdotool mousemove --window " + window_ + " 640 480 click 2"); }

  // Captures the window until it shows one of `expected`; on failure leaves
  // the last capture and the expectation as PPM files in `folder`.
  bool Await(const std::vector<Picture>& expected, std::chrono::seconds timeout, const fs::path& folder,
             const std::string& name) const {
    return AwaitPicture([this] { return Capture(); }, expected, timeout, folder, name);
  }

 private:
  std::string display_;
  std::string window_;
};

struct Answer {
  const char* text;
  const char* script;  // as the headless key script types it
};

TEST(WindowEndToEnd, TheProgramInAWindowShowsWhatTheHeadlessHostShows) {
  SKIP_WITHOUT_X_TOOLS();
  if (!HaveTool("xsel")) GTEST_SKIP() << "xsel is not installed";
  const fs::path dir = FreshDirectory("window-e2e");
  const fs::path snapshots = dir / "headless/snapshots";
  const std::vector<std::string> answers = {"Ada",  "ADA",   "Sverige", "23", "f", "TyX", "none",
                                            "coder", "5 \xC3\xA5r", "to code", "demos", "fun"};
  const std::string email = "ada@example.org";

  // The same keys through the headless host, with snapshots of the moments
  // the window is checked at.
  std::string script = "{Snap:menu}b{Snap:info}x{F7}";
  for (const std::string& answer : answers) script += answer + "{Enter}";
  script += "y" + email + "{Enter}{Snap:closing} q";
  fs::create_directories(dir / "headless");
  const RunResult headless =
      RunBinary({"--display=headless", "--keys=" + script, "--snapshots=" + snapshots.string()}, dir / "headless");
  ASSERT_EQ(headless.exitCode, 0) << headless.output;
  const std::string report = ReadFile(dir / "headless/apply.nfo");
  ASSERT_NE(report.find("ada@example.org"), std::string::npos) << report;

  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  Desktop desktop(display);
  ASSERT_TRUE(desktop.UseLayout(nullptr));
  // Traced: a paste says when it was taken, so the next one may select anew.
  WindowRun run(OnX(display.Name()), dir / "window", true);
  ASSERT_TRUE(desktop.FindWindow()) << run.Stderr();
  const Picture first = desktop.Capture();
  ASSERT_EQ(first.width, 1280);
  ASSERT_EQ(first.height, 960);
  const picture::Size size{first.width, first.height};

  EXPECT_TRUE(desktop.Await(Expected(snapshots, "menu", size), 30s, dir, "menu"));
  // Resized, the window redraws by itself: 4:3 between black bars.
  desktop.Resize({1600, 1000});
  EXPECT_TRUE(desktop.Await(Expected(snapshots, "menu", {1600, 1000}), 30s, dir, "menu-resized"));
  desktop.Resize(size);
  EXPECT_TRUE(desktop.Await(Expected(snapshots, "menu", size), 30s, dir, "menu-again"));
  desktop.Key("b");
  EXPECT_TRUE(desktop.Await(Expected(snapshots, "info", size), 30s, dir, "info"));
  // Typed ahead: the program takes each key when it asks for one.
  desktop.Key("x F7");
  // Three answers pasted, one from each place a paste comes from: the
  // country (Shift+Insert) and the years (the middle button) from the
  // primary selection, the e-mail address from the clipboard (Ctrl+Shift+V).
  // What they type is what the headless host was typed; a line break and a
  // tab in them are left out.
  std::size_t traced = 0;
  const auto paste = [&](const std::string& selected, bool clipboard, const std::function<void()>& how) {
    desktop.Select(selected, clipboard, dir);
    how();
    const std::string taken = run.AwaitTrace("paste of", 30s, traced);
    EXPECT_NE(taken, "") << selected;
    traced = run.Stderr().find(taken, traced) + taken.size();
  };
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (answers[i] == "Sverige") {
      paste("Sver\tige\n", false, [&] { desktop.Key("shift+Insert"); });
    } else if (answers[i] == "5 \xC3\xA5r") {
      paste(answers[i], false, [&] { desktop.MiddleClick(); });
    } else {
      desktop.Type(answers[i]);
    }
    desktop.Key("Return");
  }
  desktop.Type("y");
  paste(email + "\n", true, [&] { desktop.Key("ctrl+shift+v"); });
  desktop.Key("Return");
  // Every prompt types out in real time: about 80 seconds.
  EXPECT_TRUE(desktop.Await(Expected(snapshots, "closing", size), 180s, dir, "closing"));
  // A key saves the report, and back at the menu the title says where (the
  // screens are the program's own); Q ends the program.
  desktop.Key("space");
  const std::string saved = "TyX Apply (apply.nfo saved in " + fs::canonical(dir / "window").string() + ")";
  for (const auto end = Clock::now() + 30s; Clock::now() < end && desktop.Title() != saved;) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(desktop.Title(), saved);
  desktop.Key("q");
  EXPECT_EQ(run.WaitExit(60s), std::optional<int>(0)) << run.Stderr();
  EXPECT_EQ(ReadFile(dir / "window/apply.nfo"), report);
  if (!HasFailure()) fs::remove_all(dir);  // else kept for a look
}

// Every way the user can go: the program ends as on Ctrl-Break, with 255,
// "^C" on stderr and no report, never with Xlib's exit 1 or a signal's death.
TEST(WindowEndToEnd, CtrlBreakClosingAndLosingTheWindowEndTheProgramWith255) {
  SKIP_WITHOUT_X_TOOLS();
  const struct {
    const char* what;
    const char* keys = nullptr;     // typed first, if any
    int signal = 0;                 // then sent to the program, if any
    const char* xdotool = nullptr;  // or a command on the window
    bool killServer = false;        // or the X server ends
  } cases[] = {
      {"Ctrl+C", "ctrl+c"},
      {"Ctrl+Break", "ctrl+Pause"},
      {"SIGTERM", nullptr, SIGTERM},
      {"SIGTERM in a pause", "q", SIGTERM},  // the farewell pauses 1.6 s first
      {"SIGHUP", nullptr, SIGHUP},
      {"SIGINT in a pause", "q", SIGINT},
      {"destroyed by another client", nullptr, 0, "windowclose"},
      {"destroyed in a pause", "q", 0, "windowclose"},
      {"connection killed", nullptr, 0, "windowkill"},
      {"X server gone", nullptr, 0, nullptr, true},
  };
  VirtualDisplay shared;
  ASSERT_FALSE(shared.Name().empty()) << "Xvfb did not start";
  const fs::path dir = FreshDirectory("window-break");
  for (const auto& c : cases) {
    std::optional<VirtualDisplay> own;
    const VirtualDisplay& display = c.killServer ? own.emplace() : shared;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    WindowRun run(OnX(display.Name()), dir / c.what, true);
    Desktop desktop(display);
    ASSERT_TRUE(desktop.FindWindow()) << c.what;
    // The menu is up once the first frame is.
    EXPECT_NE(run.AwaitTrace("first frame", 30s), "") << c.what;
    if (c.keys) desktop.Key(c.keys);
    if (c.keys && (c.signal || c.xdotool)) {
      // 300 ms into the farewell's first pause (1.6 s) once the program has
      // the key, however late a busy desktop hands it over.
      EXPECT_NE(run.AwaitTrace("window: key", 30s), "") << c.what;
      std::this_thread::sleep_for(300ms);
    }
    if (c.signal) run.Signal(c.signal);
    if (c.xdotool) desktop.OnWindow(c.xdotool);
    if (c.killServer) own->Stop();
    EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << c.what << "\n" << run.Stderr();
    EXPECT_NE(run.Stderr().find("\n^C\n"), std::string::npos) << c.what << "\n" << run.Stderr();
    EXPECT_FALSE(fs::exists(dir / c.what / "apply.nfo")) << c.what;
  }
  if (!HasFailure()) fs::remove_all(dir);  // else kept for a look
}

TEST(WindowEndToEnd, KeysReachTheProgramAsThePcsCodes) {
  SKIP_WITHOUT_X_TOOLS();
  if (!HaveTool("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
  // Typed at the menu, which ignores all of them; the host's trace names
  // every key it hands the program.
  const struct {
    const char* layout;
    const char* xdotool;  // its arguments
    const char* trace;
  } cases[] = {
      {"us", "key F7", "key 0 65"},
      {"us", "key F11", "key 0 133"},
      {"us", "key Next", "key 0 81"},
      {"us", "key alt+x", "key 0 45"},
      {"us", "key Alt_R+x", "key 0 45"},
      {"us", "key ctrl+d", "key 4"},
      {"us", "key Escape", "key 27"},
      {"us", "type \xC3\xA9", "key 130"},  // é
      {"de", "key ISO_Level3_Shift+q", "key 64"},  // AltGr+Q on a German keyboard: @
      {"de", "key alt+x", "key 0 45"},
      {"de", "key Return", "key 13"},  // after the menu redraws: the program runs on
  };
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const fs::path dir = FreshDirectory("window-keys");
  Desktop desktop(display);
  std::string layout = cases[0].layout;
  ASSERT_TRUE(desktop.UseLayout(layout.c_str()));
  WindowRun run(OnX(display.Name()), dir, true);
  ASSERT_TRUE(desktop.FindWindow());
  std::size_t seen = 0;
  for (const auto& c : cases) {
    if (layout != c.layout) {
      layout = c.layout;
      ASSERT_TRUE(desktop.UseLayout(c.layout));
    }
    Shell(display.Name(), std::string("xdotool ") + c.xdotool);
    // Wait for the trace line; each key gives exactly one.
    std::string found;
    for (auto end = Clock::now() + 10s; Clock::now() < end;) {
      const std::string text = run.Stderr();
      const std::size_t at = text.find("window: key", seen);
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        const std::size_t start = at + 8, stop = text.find('\n', at);
        found = text.substr(start, stop - start);
        seen = stop;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(found, c.trace) << c.layout << " " << c.xdotool;
  }
  desktop.Key("ctrl+c");
  EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << run.Stderr();
  if (!HasFailure()) fs::remove_all(dir);
}

// The desktop's scale and the window's choices, each on an X screen of
// 3840x2160 of its own: the size the window opens at, and its pictures,
// which must equal the headless snapshots scaled as the choices say.
TEST(WindowEndToEnd, TheDesktopsScaleAndTheWindowsChoicesGiveTheirSizesAndPictures) {
  SKIP_WITHOUT_X_TOOLS();
  if (!HaveTool("xrdb")) GTEST_SKIP() << "xrdb is not installed";
  const fs::path dir = FreshDirectory("window-choices");
  const fs::path snapshots = dir / "headless/snapshots";
  fs::create_directories(dir / "headless");
  const RunResult headless = RunBinary(
      {"--display=headless", "--keys={Snap:menu}b{Snap:info}xq", "--snapshots=" + snapshots.string()}, dir / "headless");
  ASSERT_EQ(headless.exitCode, 0) << headless.output;
  using picture::Look;
  using picture::Scaling;
  const struct {
    const char* what;
    int dpi;                // Xft.dpi in the X resources; 0: none
    const char* gdkScale;   // null: unset
    std::vector<std::string> options;
    picture::Size opens;    // the window's size at the start
    std::optional<picture::Size> resized;  // then resized to this
    Scaling scaling = Scaling::Sharp;
    Look look = Look::Sharp;
  } cases[] = {
      {"96 dpi", 0, nullptr, {}, {1280, 960}, std::nullopt},
      {"192 dpi", 192, "2", {}, {2560, 1920}, std::nullopt},
      {"144 dpi from Xft.dpi alone", 144, nullptr, {}, {1920, 1440}, std::nullopt},
      {"GDK_SCALE alone", 0, "2", {}, {2560, 1920}, std::nullopt},
      {"the monitor look", 192, "2", {"--look=monitor"}, {2560, 1920}, std::nullopt, Scaling::Sharp, Look::Monitor},
      {"the monitor look below 3x: sharp", 0, nullptr, {"--look=monitor"}, {1280, 960}, std::nullopt, Scaling::Sharp,
       Look::Monitor},
      {"whole multiples", 0, nullptr, {"--scale=integer"}, {1280, 960}, picture::Size{1600, 1100}, Scaling::Integer},
  };
  for (const auto& c : cases) {
    VirtualDisplay display("3840x2160x24");
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const fs::path folder = dir / c.what;
    fs::create_directories(folder);
    if (c.dpi) {
      std::ofstream(folder / "resources") << "Xft.dpi:\t" << c.dpi << "\n";
      // On standard input: xrdb hands a file's name to the preprocessor
      // unquoted, which a name with spaces does not survive.
      Shell(display.Name(), "xrdb -merge <" + ShellQuote((folder / "resources").string()));
    }
    Environment environment = OnX(display.Name());
    environment.push_back(c.gdkScale ? std::string("GDK_SCALE=") + c.gdkScale : "GDK_SCALE");
    std::vector<std::string> options = {"--display=window"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    WindowRun run(environment, folder / "run", false, options);
    Desktop desktop(display);
    ASSERT_TRUE(desktop.FindWindow()) << c.what << "\n" << run.Stderr();
    const Picture first = desktop.Capture();
    EXPECT_EQ((picture::Size{first.width, first.height}), c.opens) << c.what;
    picture::Size size = c.opens;
    if (c.resized) {
      desktop.Resize(*c.resized);
      size = *c.resized;
    }
    EXPECT_TRUE(desktop.Await(Expected(snapshots, "menu", size, c.scaling, c.look), 60s, folder, "menu")) << c.what;
    desktop.Key("b");
    EXPECT_TRUE(desktop.Await(Expected(snapshots, "info", size, c.scaling, c.look), 60s, folder, "info")) << c.what;
    desktop.Key("ctrl+c");
    EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << c.what << "\n" << run.Stderr();
    EXPECT_EQ(run.Stderr(), "^C\n") << c.what;
  }
  if (!HasFailure()) fs::remove_all(dir);  // else kept for a look
}

// Without a window manager to make it so, the X window keeps its size, but
// the window is fullscreen from the start: it draws for the whole screen.
TEST(WindowEndToEnd, FullscreenFromTheStartDrawsForTheScreen) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const fs::path dir = FreshDirectory("window-fullscreen");
  WindowRun run(OnX(display.Name()), dir, true, std::vector<std::string>{"--display=window", "--fullscreen"});
  Desktop desktop(display);
  ASSERT_TRUE(desktop.FindWindow()) << run.Stderr();
  EXPECT_NE(run.AwaitTrace("drawable 1600x1200", 30s), "") << run.Stderr();
  desktop.Key("ctrl+c");
  EXPECT_EQ(run.WaitExit(30s), std::optional<int>(255)) << run.Stderr();
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(WindowEndToEnd, WithoutADisplayTheWindowIsRefusedWithExit64) {
  const struct {
    const char* display;  // none: unset
    const char* says;
  } cases[] = {{nullptr, "no graphical display"}, {":4711", "cannot reach the graphical display"}};
  // D-Bus, which SDL starts with its video, leaks a buffer when the display
  // is not there; the sanitizer build's leak checker would count it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer = "ASAN_OPTIONS=" + ShellQuote(std::string(asan ? asan : "") + ":detect_leaks=0");
  for (const auto& c : cases) {
    const std::string environment = "timeout 30 env -u WAYLAND_DISPLAY " +
                                    (c.display ? sanitizer + " DISPLAY=" + c.display : "-u DISPLAY " + sanitizer);
    std::string output;
    FILE* pipe = popen((environment + " " + ShellQuote(TYX_APPLY_BINARY) + " --display=window 2>&1 </dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 64) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace tyx::testing
