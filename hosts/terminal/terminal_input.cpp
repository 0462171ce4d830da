/*
 * Turns the bytes a terminal sends into PC key presses, breaks and resizes. TerminalKeyReader runs
 * curses on its own copy of the input descriptor; curses recognises key sequences, while the bytes
 * it returns singly go through a CharacterDecoder to become code points. Both kinds end in
 * TranslateTerminalKey, which maps them to machine input or to nothing. Curses works on one
 * current screen, so the reader's methods select their own before using it. DecodeTerminalInput
 * sends a given string of bytes down the same path through a pipe.
 */
#include "hosts/terminal/terminal_input.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/cp437.h"
#include "machine/host.h"
#include "machine/pc_keys.h"

// After the standard headers: curses defines macros with common names.
#include <curses.h>

namespace tyx {

namespace {

constexpr std::uint8_t kCtrlC = CtrlCode('C');
constexpr std::uint8_t kDelete = 127;

// Pairs a curses key code with the key name that PcScanCode turns into a scan code.
struct CursesKey {
  int curses;
  std::string_view pcName;
};

const std::array<CursesKey, 22>& CursesKeys() {
  static const std::array<CursesKey, 22> keys = {{
      {KEY_F(1), "F1"},    {KEY_F(2), "F2"},     {KEY_F(3), "F3"},    {KEY_F(4), "F4"},
      {KEY_F(5), "F5"},    {KEY_F(6), "F6"},     {KEY_F(7), "F7"},    {KEY_F(8), "F8"},
      {KEY_F(9), "F9"},    {KEY_F(10), "F10"},   {KEY_F(11), "F11"},  {KEY_F(12), "F12"},
      {KEY_UP, "Up"},      {KEY_DOWN, "Down"},   {KEY_LEFT, "Left"},  {KEY_RIGHT, "Right"},
      {KEY_HOME, "Home"},  {KEY_END, "End"},     {KEY_PPAGE, "PgUp"}, {KEY_NPAGE, "PgDn"},
      {KEY_IC, "Ins"},     {KEY_DC, "Del"},
  }};
  return keys;
}

// Sequences terminals send for keys that their terminal type describes
// otherwise (cursor keys outside application mode, other emulators' function
// keys). Taught to the decoder where they clash with nothing it knows.
struct ExtraSequence {
  const char* bytes;
  int curses;
};

const std::array<ExtraSequence, 38>& ExtraSequences() {
  static const std::array<ExtraSequence, 38> sequences = {{
      {"\x1B[A", KEY_UP},      {"\x1B[B", KEY_DOWN},     {"\x1B[C", KEY_RIGHT},    {"\x1B[D", KEY_LEFT},
      {"\x1BOA", KEY_UP},      {"\x1BOB", KEY_DOWN},     {"\x1BOC", KEY_RIGHT},    {"\x1BOD", KEY_LEFT},
      {"\x1B[H", KEY_HOME},    {"\x1BOH", KEY_HOME},     {"\x1B[1~", KEY_HOME},    {"\x1B[7~", KEY_HOME},
      {"\x1B[F", KEY_END},     {"\x1BOF", KEY_END},      {"\x1B[4~", KEY_END},     {"\x1B[8~", KEY_END},
      {"\x1B[2~", KEY_IC},     {"\x1B[3~", KEY_DC},      {"\x1B[5~", KEY_PPAGE},   {"\x1B[6~", KEY_NPAGE},
      {"\x1BOP", KEY_F(1)},    {"\x1BOQ", KEY_F(2)},     {"\x1BOR", KEY_F(3)},     {"\x1BOS", KEY_F(4)},
      {"\x1B[11~", KEY_F(1)},  {"\x1B[12~", KEY_F(2)},   {"\x1B[13~", KEY_F(3)},   {"\x1B[14~", KEY_F(4)},
      {"\x1B[[A", KEY_F(1)},   {"\x1B[[B", KEY_F(2)},    {"\x1B[[C", KEY_F(3)},    {"\x1B[[D", KEY_F(4)},
      {"\x1B[[E", KEY_F(5)},   {"\x1B[15~", KEY_F(5)},   {"\x1B[17~", KEY_F(6)},   {"\x1B[18~", KEY_F(7)},
      {"\x1B[19~", KEY_F(8)},  {"\x1B[20~", KEY_F(9)},
  }};
  return sequences;
}

// The signals curses would take over when they are left at their default.
constexpr std::array<int, 4> kCursesSignals = {SIGINT, SIGTERM, SIGWINCH, SIGTSTP};

}  // namespace

// functionKey says how to read value: as a curses key code when true, as a Unicode code point when
// false. The same number can occur in both ranges, so the flag must be right. An empty result
// means the input has no counterpart on the machine, and callers skip it.
std::optional<TerminalInput> TranslateTerminalKey(bool functionKey, std::uint32_t value) {
  if (functionKey) {
    const int key = static_cast<int>(value);
    // Backspace and Enter become plain codes, so they are handled apart from the table, whose
    // entries all become extended keys.
    if (key == KEY_BACKSPACE) return TerminalInput::Press(KeyPress::Plain(kKeyBackspace));
    if (key == KEY_ENTER) return TerminalInput::Press(KeyPress::Plain(kKeyEnter));
    if (key == KEY_RESIZE) return TerminalInput{TerminalInput::Kind::Resize, {}};
    for (const CursesKey& entry : CursesKeys()) {
      if (entry.curses == key) return TerminalInput::Press(KeyPress::Extended(PcScanCode(entry.pcName)));
    }
    return std::nullopt;
  }
  // The reader sets raw mode, in which Ctrl-C arrives as a byte and raises no signal, so the break
  // is made here. This test has to come before the one for control codes, which would pass it on
  // as an ordinary key.
  if (value == kCtrlC) return TerminalInput{TerminalInput::Kind::Break, {}};
  // Terminals send either for the Backspace key.
  if (value == kKeyBackspace || value == kDelete) return TerminalInput::Press(KeyPress::Plain(kKeyBackspace));
  if (value == 0) return std::nullopt;
  // Control codes keep their number, such as 9 for Tab and 27 for Esc. Anything higher needs a
  // code page 437 code: U+00E9 becomes 0x82, and a character outside the page is dropped.
  if (value < 32) return TerminalInput::Press(KeyPress::Plain(static_cast<std::uint8_t>(value)));
  const std::optional<std::uint8_t> code = UnicodeToCp437(static_cast<char32_t>(value));
  if (!code) return std::nullopt;
  return TerminalInput::Press(KeyPress::Plain(*code));
}

// Owns both streams and the screen. It is a member of the reader, so it is destroyed even when the
// reader's constructor throws halfway; that is why each part is tested before it is released.
struct TerminalKeyReader::Curses {
  std::FILE* input = nullptr;
  std::FILE* output = nullptr;
  SCREEN* screen = nullptr;

  ~Curses() {
    if (screen) {
      // set_term returns the screen that was current before. It is selected again after the
      // deletion, so another reader keeps working, unless it was this very screen. The streams are
      // closed last because the screen refers to them.
      SCREEN* previous = set_term(screen);
      delscreen(screen);
      if (previous && previous != screen) set_term(previous);
    }
    if (input) std::fclose(input);
    if (output) std::fclose(output);
  }
};

TerminalKeyReader::TerminalKeyReader(int inputFd, const std::string& terminalName, const std::string& characterSet)
    : curses_(std::make_unique<Curses>()), characters_(characterSet) {
  // A duplicate lets this object close its stream while inputFd stays the caller's. The minimum of
  // 3 keeps the copy clear of standard input, output and error.
  const int ownFd = fcntl(inputFd, F_DUPFD_CLOEXEC, 3);
  if (ownFd < 0) throw HostUnavailable(std::string("cannot read the terminal: ") + std::strerror(errno));
  curses_->input = fdopen(ownFd, "rb");
  if (!curses_->input) {
    close(ownFd);
    throw HostUnavailable(std::string("cannot read the terminal: ") + std::strerror(errno));
  }
  // The decoder's own output goes nowhere: the terminal host paints itself.
  curses_->output = std::fopen("/dev/null", "wbe");
  if (!curses_->output) throw HostUnavailable(std::string("cannot open /dev/null: ") + std::strerror(errno));

  // Curses takes over signals left at their default; the host has its own
  // ways with them, so hide them while curses starts.
  std::array<struct sigaction, kCursesSignals.size()> saved{};
  for (std::size_t i = 0; i < kCursesSignals.size(); ++i) {
    sigaction(kCursesSignals[i], nullptr, &saved[i]);
    // A signal that already has a handler or is ignored is left as it is; just those at their
    // default are switched.
    if (saved[i].sa_handler == SIG_DFL) signal(kCursesSignals[i], SIG_IGN);
  }
  curses_->screen = newterm(terminalName.c_str(), curses_->output, curses_->input);
  // Put back before the result is tested, so the signals are restored also when the terminal type
  // is unknown and the constructor throws.
  for (std::size_t i = 0; i < kCursesSignals.size(); ++i) sigaction(kCursesSignals[i], &saved[i], nullptr);
  if (!curses_->screen) {
    throw HostUnavailable("the terminal type \"" + terminalName +
                          "\" is unknown here (set TERM to a type the terminal database knows, e.g. xterm-256color)");
  }
  set_term(curses_->screen);
  keypad(stdscr, TRUE);
  // Makes wgetch return ERR at once when nothing is waiting, which is what ends the loop in
  // ReadAvailable.
  nodelay(stdscr, TRUE);
  noecho();
  // Enter sends a carriage return; without this call it would arrive as a newline, 10 instead of
  // 13.
  nonl();
  raw();
  // All eight bits of every byte: the characters are decoded here.
  meta(stdscr, TRUE);
  typeahead(-1);
  // After a lone Esc curses waits to see whether a sequence follows, by default a full second. 25
  // ms keeps the Esc key quick, and a value set in the environment is left to curses.
  if (!std::getenv("ESCDELAY")) set_escdelay(25);
  for (const ExtraSequence& extra : ExtraSequences()) {
    // key_defined returns a key code for a sequence already bound and -1 for one that begins a
    // longer bound sequence. Only 0 leaves room, so the terminal type's own description wins over
    // this table.
    if (key_defined(extra.bytes) == 0) define_key(extra.bytes, extra.curses);
  }
}

TerminalKeyReader::~TerminalKeyReader() = default;

// Appends to out and returns when no input is waiting. Values from KEY_MIN up are key codes from
// curses; smaller ones are single bytes that may be just part of a character, which the decoder
// keeps until a later call.
void TerminalKeyReader::ReadAvailable(std::vector<TerminalInput>& out) {
  set_term(curses_->screen);
  for (;;) {
    const int value = wgetch(stdscr);
    if (value == ERR) return;
    if (value >= KEY_MIN) {
      characters_.Drop();
      if (const auto input = TranslateTerminalKey(true, static_cast<std::uint32_t>(value))) out.push_back(*input);
      continue;
    }
    // One byte can complete no character, one or several. Without the clearing, characters from
    // earlier bytes would be delivered again.
    decoded_.clear();
    characters_.Feed(static_cast<std::uint8_t>(value), decoded_);
    for (const char32_t character : decoded_) {
      if (const auto input = TranslateTerminalKey(false, character)) out.push_back(*input);
    }
  }
}

std::string TerminalKeyReader::StringCapability(const char* name) const {
  set_term(curses_->screen);
  const char* value = tigetstr(name);
  // tigetstr returns null for a capability the terminal lacks and -1 for a name that is no string
  // capability; callers see an empty string for both.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool TerminalKeyReader::FlagCapability(const char* name) const {
  set_term(curses_->screen);
  // tigetflag returns -1 for a name that is no flag and 0 for a flag that is not set, so a plain
  // test for nonzero would take the -1 as true.
  return tigetflag(name) > 0;
}

int TerminalKeyReader::NumberCapability(const char* name) const {
  set_term(curses_->screen);
  const int value = tigetnum(name);
  // tigetnum tells an absent number (-1) from a name that is not numeric (-2); callers get -1 for
  // both.
  return value >= 0 ? value : -1;
}

// Gives an empty list when no pipe can be made, while errors from the reader's constructor are
// passed on after the pipe is closed.
std::vector<TerminalInput> DecodeTerminalInput(std::string_view bytes, const std::string& terminalName,
                                               const std::string& characterSet) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<TerminalInput> out;
  try {
    // The writing end stays open while decoding, as a terminal's would, so
    // a lone Esc ends by the decoder's wait, not by the end of the input.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    // Declared inside the try block, so the reader and its copy of the reading end are gone before
    // the pipe's own descriptors are closed.
    TerminalKeyReader reader(fds[0], terminalName, characterSet);
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A pipe holds a limited amount, so writing and reading take turns: when it is full the
      // non-blocking write fails with EAGAIN, ReadAvailable makes room, and the next round
      // continues from done.
      const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      reader.ReadAvailable(out);
    }
    reader.ReadAvailable(out);
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  close(fds[0]);
  close(fds[1]);
  return out;
}

}  // namespace tyx
