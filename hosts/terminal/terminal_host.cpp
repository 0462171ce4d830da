#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "host_shared/line/descriptor_line.h"
#include "host_shared/line/line_engine.h"
#include "host_shared/terminal/charset_glyphs.h"
#include "host_shared/terminal/final_picture.h"
#include "hosts/terminal/terminal_charset.h"
#include "hosts/terminal/terminal_type.h"

namespace tyx {

namespace {

using namespace std::chrono_literals;

std::string ErrnoText() { return std::strerror(errno); }

// The controlling terminal, opened twice so only the output is non-blocking.
std::unique_ptr<DescriptorLine> OpenTerminal() {
  const int in = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (in < 0) throw HostUnavailable("there is no terminal to show the program on (/dev/tty: " + ErrnoText() + ")");
  const int out = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (out < 0) {
    const std::string why = ErrnoText();
    close(in);
    throw HostUnavailable("cannot write to the terminal (/dev/tty: " + why + ")");
  }
  return std::make_unique<DescriptorLine>(in, out, true);
}

LineSettings TerminalLineSettings(std::chrono::milliseconds stalledLine) {
  LineSettings line;
  // A local terminal's sequences come whole; ESCDELAY, when set, wins.
  line.escapeDelay = 25ms;
  if (const char* delay = std::getenv("ESCDELAY"); delay && *delay) {
    line.escapeDelay = std::chrono::milliseconds(std::clamp(std::atoi(delay), 1, 10000));
  }
  line.leaveTimeout = 500ms;
  line.stalledLine = stalledLine;
  line.signals = {.jobControl = true};
  return line;
}

class TerminalHost : public Host {
 public:
  TerminalHost(TerminalColours colours, std::chrono::milliseconds stalledLine, LimitSettings limits);

  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override {
    return engine_->PauseUntil(machine, deadlineMs);
  }
  Waited WaitForKey(Machine& machine) override { return engine_->WaitForKey(machine); }
  void Bell() override { engine_->Bell(); }
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

 private:
  // Speaks the locale's character set: the glyphs, and the alternate
  // character set's bytes when lines must be drawn with it.
  void UseCharacterSet(std::string& enter, std::string& leave);
  ScreenSetup Setup() const;

  std::unique_ptr<DescriptorLine> tty_;
  std::optional<TerminalType> type_;
  std::string characterSet_;
  PainterOptions painter_;
  bool alternateScreen_ = false;
  bool finished_ = false;
  LimitsWatch watch_;
  std::optional<LineEngine> engine_;
};

TerminalHost::TerminalHost(TerminalColours colours, std::chrono::milliseconds stalledLine, LimitSettings limits)
    : tty_(OpenTerminal()), watch_(limits) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) throw HostUnavailable("TERM is not set, so the terminal's type is unknown (e.g. TERM=xterm-256color)");
  characterSet_ = LocaleCharacterSet();
  CharacterReader probe;
  EncodingOf(characterSet_, probe);  // an unknown set is refused now, not at the first key
  type_.emplace(term);
  if (type_->StringCapability("cup").empty()) {
    throw HostUnavailable(std::string("the terminal type \"") + term + "\" cannot place its cursor");
  }
  if (!tty_->HasModes()) {
    termios modes{};
    tcgetattr(tty_->InputFd(), &modes);
    throw HostUnavailable("cannot read the terminal's modes: " + ErrnoText());
  }

  if (colours == TerminalColours::Automatic) {
    const char* colourTerm = std::getenv("COLORTERM");
    const std::string_view said = colourTerm ? colourTerm : "";
    colours = said == "truecolor" || said == "24bit" ? TerminalColours::TrueColour : TerminalColours::Ansi16;
  }
  painter_.trueColour = colours == TerminalColours::TrueColour;
  const int colourCount = type_->NumberCapability("colors");
  painter_.brightByBold = !painter_.trueColour && colourCount >= 0 && colourCount < 16;
  painter_.backColourErase = type_->FlagCapability("bce");
  if (const std::string hide = type_->StringCapability("civis"); !hide.empty()) painter_.hideCursor = hide;
  if (const std::string show = type_->StringCapability("cnorm"); !show.empty()) painter_.showCursor = show;

  // The alternate screen keeps what the terminal showed before; keypad
  // transmit mode makes the keys send what the terminal type describes.
  const std::string alternateScreen = type_->StringCapability("smcup");
  alternateScreen_ = !alternateScreen.empty();
  std::string enter = alternateScreen + type_->StringCapability("smkx");
  std::string leave = "\x1B[0m" + painter_.showCursor + type_->StringCapability("rmkx") + type_->StringCapability("rmcup");
  UseCharacterSet(enter, leave);
  tty_->SetModeBytes(enter, leave);
  tty_->SetFallbackSize({std::max(type_->NumberCapability("cols"), 80), std::max(type_->NumberCapability("lines"), 24)});
  engine_.emplace(*tty_, TerminalLineSettings(stalledLine), [this](LineEngine&) { return Setup(); });
  engine_->SetWatch(&watch_);
}

ScreenSetup TerminalHost::Setup() const {
  ScreenSetup setup;
  setup.size = tty_->WindowSize().value_or(CellSize{80, 24});
  setup.painter = painter_;
  setup.input = EncodingOf(characterSet_, setup.reader);
  setup.keys = type_->Keys();
  return setup;
}

void TerminalHost::UseCharacterSet(std::string& enter, std::string& leave) {
  if (IsUtf8(characterSet_)) return;
  CharacterEncoder encoder(characterSet_);
  const LineDrawingSet lines{type_->StringCapability("acsc"), type_->StringCapability("smacs"),
                             type_->StringCapability("rmacs")};
  CharsetGlyphs glyphs = MakeCharsetGlyphs([&](char32_t cp) { return encoder.Encode(cp); }, lines);
  painter_.glyphs = std::move(glyphs.glyphs);
  painter_.alternateGlyphs = std::move(glyphs.alternate);
  if (painter_.alternateGlyphs.codes.none()) return;
  // Some terminals draw lines only once told to.
  enter += type_->StringCapability("enacs");
  leave.insert(0, painter_.alternateGlyphs.leave);
}

void TerminalHost::Finish(Machine& machine, int /*exitCode*/, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  try {
    bool lineShown = false;
    if (!alternateScreen_ && engine_->Entered() && engine_->Screen()) {
      const FinalPicture final = LeaveFinalPicture(*engine_->Screen(), machine, lastLine);
      engine_->SendBeforeLeaving(final.bytes);
      lineShown = final.lineShown;
    }
    engine_->Release();
    // The line that ended the program stays readable on a line of its own.
    if (!lastLine.empty() && !lineShown) engine_->SendBeforeLeaving(TerminalText(painter_, lastLine) + "\r\n");
  } catch (...) {
    // Finishing must not throw; the process ends right after.
  }
}

}  // namespace

// /dev/tty is a device of its own, so its descriptors tell nothing of which
// terminal they reach; standard output is this terminal when it is the
// controlling terminal of this process's session.
bool StandardOutputIsTheTerminal() {
  if (!isatty(STDOUT_FILENO)) return false;
  const pid_t session = tcgetsid(STDOUT_FILENO);
  return session != -1 && session == getsid(0);
}

bool TerminalAvailable() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::unique_ptr<Host> CreateTerminalHost(TerminalColours colours, std::chrono::milliseconds stalledLine,
                                         LimitSettings limits) {
  return std::make_unique<TerminalHost>(colours, stalledLine, limits);
}

}  // namespace tyx
