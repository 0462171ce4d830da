/*
 * Looks up terminal capabilities through terminfo and teaches the shared input decoder the byte
 * sequences of a terminal's keys. The constructor loads one entry, and each capability query first
 * makes that entry current, because terminfo answers from the global cur_term; this lets several
 * TerminalType objects exist side by side. Keys pairs the sequences it finds with PC key presses,
 * and PrepareDecoder sets the character encoding before handing them to the decoder.
 * DecodeTerminalInput runs this whole path over one block of bytes.
 */
#include "hosts/terminal/terminal_type.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "hosts/terminal/terminal_charset.h"
#include "machine/host.h"
#include "machine/pc_keys.h"

// After the standard headers: curses defines macros with common names.
#include <curses.h>
#include <term.h>

namespace tyx {

namespace {

struct KeyCapability {
  const char* name;
  std::string_view pcName;  // "" for the keys below
};

// The extended keys, by the capability that names their sequence.
constexpr std::array<KeyCapability, 22> kExtendedKeys = {{
    {"kf1", "F1"},     {"kf2", "F2"},     {"kf3", "F3"},     {"kf4", "F4"},    {"kf5", "F5"},    {"kf6", "F6"},
    {"kf7", "F7"},     {"kf8", "F8"},     {"kf9", "F9"},     {"kf10", "F10"},  {"kf11", "F11"},  {"kf12", "F12"},
    {"kcuu1", "Up"},   {"kcud1", "Down"}, {"kcub1", "Left"}, {"kcuf1", "Right"}, {"khome", "Home"}, {"kend", "End"},
    {"kpp", "PgUp"},   {"knp", "PgDn"},   {"kich1", "Ins"},  {"kdch1", "Del"},
}};

}  // namespace

struct TerminalType::Entry {
  TERMINAL* terminal = nullptr;
  // Each query reads this type's entry, whichever was set up last.
  void Select() const { set_curterm(terminal); }
};

TerminalType::TerminalType(const std::string& name) : entry_(new Entry) {
  TERMINAL* previous = cur_term;
  int error = 0;
  // The entry alone: nothing is written, no signal is taken.
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Given an error pointer, setupterm reports failure through its result and that variable instead
  // of printing a message and exiting; error is 1 when the entry was found.
  const int result = setupterm(name.c_str(), null >= 0 ? null : STDERR_FILENO, &error);
  if (null >= 0) close(null);
  if (result != OK || error != 1) {
    // An entry left current by the failed setup is freed only when it is not the one that was
    // there before. The destructor does not run for a constructor that throws, so entry_ is
    // deleted here too.
    if (cur_term && cur_term != previous) del_curterm(cur_term);
    set_curterm(previous);
    delete entry_;
    throw HostUnavailable("the terminal type \"" + name +
                          "\" is unknown here (set TERM to a type the terminal database knows, e.g. xterm-256color)");
  }
  entry_->terminal = cur_term;
}

TerminalType::~TerminalType() {
  // Deselected before it is freed, so cur_term does not point at freed memory.
  if (cur_term == entry_->terminal) set_curterm(nullptr);
  del_curterm(entry_->terminal);
  delete entry_;
}

std::string TerminalType::StringCapability(const char* name) const {
  entry_->Select();
  const char* value = tigetstr(name);
  // tigetstr gives null for an absent capability and -1 for a name that is not a string
  // capability; both become an empty string.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool TerminalType::FlagCapability(const char* name) const {
  entry_->Select();
  return tigetflag(name) > 0;
}

int TerminalType::NumberCapability(const char* name) const {
  entry_->Select();
  const int value = tigetnum(name);
  // tigetnum gives -1 for an absent capability and -2 for a name that is not numeric; both come
  // back as -1.
  return value >= 0 ? value : -1;
}

KeySequences TerminalType::Keys() const {
  KeySequences keys;
  for (const KeyCapability& key : kExtendedKeys) {
    // A key the type lacks is left out, so the result can be shorter than the table.
    if (std::string bytes = StringCapability(key.name); !bytes.empty()) {
      keys.emplace_back(std::move(bytes), KeyPress::Extended(PcScanCode(key.pcName)));
    }
  }
  if (std::string bytes = StringCapability("kcbt"); !bytes.empty()) {
    keys.emplace_back(std::move(bytes), KeyPress::Extended(kShiftTabScanCode));
  }
  if (std::string bytes = StringCapability("kent"); !bytes.empty()) keys.emplace_back(std::move(bytes), KeyPress::Plain(kKeyEnter));
  if (std::string bytes = StringCapability("kbs"); !bytes.empty()) keys.emplace_back(std::move(bytes), KeyPress::Plain(kKeyBackspace));
  return keys;
}

InputEncoding EncodingOf(const std::string& characterSet, CharacterReader& reader) {
  if (IsUtf8(characterSet)) return InputEncoding::Utf8;
  // Shared, so that copies of the reader feed the same decoder and keep it alive. For UTF-8 the
  // reader is left as it was.
  auto characters = std::make_shared<CharacterDecoder>(characterSet);
  reader = [characters](std::uint8_t byte, std::vector<char32_t>& out) { characters->Feed(byte, out); };
  return InputEncoding::Other;
}

void PrepareDecoder(TerminalInputDecoder& decoder, const KeySequences& keys, const std::string& characterSet) {
  CharacterReader reader;
  const InputEncoding encoding = EncodingOf(characterSet, reader);
  decoder.SetEncoding(encoding, std::move(reader));
  for (const auto& [bytes, key] : keys) decoder.Learn(bytes, key);
}

std::vector<TerminalEvent> DecodeTerminalInput(std::string_view bytes, const std::string& terminalName,
                                               const std::string& characterSet) {
  const TerminalType type(terminalName);
  TerminalInputDecoder decoder;
  PrepareDecoder(decoder, type.Keys(), characterSet);
  std::vector<TerminalEvent> events;
  decoder.Feed(bytes, events);
  // No more bytes will follow, so the decoder is told that the wait for them is over.
  decoder.Timeout(events);
  return events;
}

}  // namespace tyx
