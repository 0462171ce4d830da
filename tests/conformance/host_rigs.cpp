#include "tests/conformance/host_rigs.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "hosts/door/door_host.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/web/web_host.h"
#include "tests/hosts/web/fake_page.h"
#if TYX_HAVE_WINDOW_HOST
#include <SDL.h>

#include "hosts/window/window_module.h"
#endif

namespace tyx::testing {

namespace {

using std::chrono::milliseconds;

// Standard error of the child, kept in a file to read back.
class StandardErrorCapture {
 public:
  StandardErrorCapture() {
    file_ = std::tmpfile();
    if (!file_) throw std::runtime_error("no temporary file for standard error");
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  std::string Text() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = pread(fileno(file_), buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }

 private:
  std::FILE* file_ = nullptr;
};

// SIGINT (a Ctrl-Break in every host that takes signals) or SIGHUP, sent
// to this process a while into the next wait.
void SignalAfter(int signal, milliseconds after) {
  std::thread([signal, after] {
    std::this_thread::sleep_for(after);
    kill(getpid(), signal);
  }).detach();
}

// ---- headless: the key script is the person --------------------------------

class HeadlessRig : public HostRig {
 public:
  Host& host() override {
    if (!host_) {
      HeadlessOptions options;
      options.script = ParseKeyScript(script_);
      host_.emplace(std::move(options));
    }
    return *host_;
  }
  void TypeAhead(const std::string& keys) override { script_ += keys; }
  void BreakAfter(milliseconds after) override { script_ += "{Wait:" + std::to_string(after.count()) + "}{Break}"; }
  void GoAfter(milliseconds) override { throw std::logic_error("nobody can go from the headless host"); }
  std::string Said() override { return errors_.Text(); }

 private:
  StandardErrorCapture errors_;
  std::string script_;
  std::optional<HeadlessHost> host_;
};

// ---- the page, on the native fake page --------------------------------------

class CountingPage : public web::testing::FakePage {
 public:
  void Finished(int exitCode, const std::string& lastLine) override {
    FakePage::Finished(exitCode, lastLine);
    said += "finished " + std::to_string(exitCode) + " " + lastLine + "\n";
  }
  std::string said;
};

class PageRig : public HostRig {
 public:
  PageRig() {
    page_.At(0, [this] { host_.Resize(800, 600); });
    host_.BeginSession();
  }
  Host& host() override { return host_; }
  void TypeAhead(const std::string& keys) override { host_.Text(keys); }
  void BreakAfter(milliseconds after) override {
    page_.At(page_.now + static_cast<double>(after.count()), [this] { host_.Break(); });
  }
  void GoAfter(milliseconds) override { throw std::logic_error("nobody can go from the page"); }
  std::string Said() override { return page_.said; }

 private:
  CountingPage page_;
  web::WebHost host_{page_};
};

// ---- the byte hosts: a real line, signals from outside ---------------------

class ByteRig : public HostRig {
 public:
  // The host's start (asking the terminal what it is, which a line whose
  // far end never answers makes wait its full time) is over before a case
  // begins, so what the case times happens during its waits.
  void Start() {
    Machine scratch;
    host_->PauseUntil(scratch, 0);
  }
  Host& host() override { return *host_; }
  void TypeAhead(const std::string& keys) override { line_->Type(keys); }
  void BreakAfter(milliseconds after) override { SignalAfter(SIGINT, after); }
  void GoAfter(milliseconds after) override { line_->HangUp(after); }
  std::string Said() override {
    // What the host wrote last is read by the far end's thread a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return line_->Received() + errors_.Text();
  }
  ByteLine* line() override { return line_.get(); }

 protected:
  StandardErrorCapture errors_;
  std::unique_ptr<ByteLine> line_;
  std::unique_ptr<Host> host_;
};

class TerminalRig : public ByteRig {
 public:
  explicit TerminalRig(milliseconds stallBound) {
    line_ = MakeControllingPty();
    host_ = CreateTerminalHost(TerminalColours::Ansi16, stallBound);
    Start();
  }
};

class DoorRig : public ByteRig {
 public:
  explicit DoorRig(milliseconds stallBound) {
    line_ = MakeSocketLine();
    DoorHostSettings settings;
    settings.inputFd = settings.outputFd = line_->HostFd();
    settings.screenRows = 25;
    settings.stalledLine = stallBound;
    host_ = CreateDoorHost(settings);
    Start();
  }
};

#if TYX_HAVE_WINDOW_HOST
// ---- the window, on the X display the suite started -----------------------

class WindowRig : public HostRig {
 public:
  WindowRig() : host_(window::OpenWindowHost()) {}
  Host& host() override { return *host_; }
  // What the desktop hands SDL for typed text, put straight into its queue.
  void TypeAhead(const std::string& keys) override {
    for (const char key : keys) {
      SDL_Event text{};
      text.type = SDL_TEXTINPUT;
      text.text.text[0] = key;
      SDL_PushEvent(&text);
    }
  }
  void BreakAfter(milliseconds after) override { SignalAfter(SIGINT, after); }
  void GoAfter(milliseconds after) override { SignalAfter(SIGHUP, after); }
  std::string Said() override { return errors_.Text(); }

 private:
  StandardErrorCapture errors_;
  std::unique_ptr<Host> host_;
};
#endif

}  // namespace

std::string WindowUnavailable() {
#if TYX_HAVE_WINDOW_HOST
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "no X display (Xvfb is not installed)";
  return {};
#else
  return "this build has no window host";
#endif
}

std::vector<HostKind> HostKinds() {
  const std::string noLine = "it has no line that could stall";
  std::vector<HostKind> kinds = {
      {"headless", [](milliseconds) { return std::make_unique<HeadlessRig>(); },
       "nobody can go: its end is the key script running out", noLine},
      {"page", [](milliseconds) { return std::make_unique<PageRig>(); },
       "closing the tab ends the page with the program, so no end reaches the program", noLine},
      {"door", [](milliseconds bound) { return std::make_unique<DoorRig>(bound); }, "", ""},
      {"terminal", [](milliseconds bound) { return std::make_unique<TerminalRig>(bound); }, "", ""},
  };
#if TYX_HAVE_WINDOW_HOST
  kinds.push_back({"window", [](milliseconds) { return std::make_unique<WindowRig>(); }, "", noLine});
#else
  kinds.push_back({"window", [](milliseconds) -> std::unique_ptr<HostRig> { throw std::logic_error("no window"); },
                   "", noLine});
#endif
  return kinds;
}

}  // namespace tyx::testing
