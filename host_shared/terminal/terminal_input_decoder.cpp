#include "host_shared/terminal/terminal_input_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "machine/cp437.h"

#include "machine/pc_keys.h"

namespace tyx {

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kCtrlC = CtrlCode('C');
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kCancel = 0x18;      // CAN: ends a sequence, which is dropped
constexpr std::uint8_t kSubstitute = 0x1A;  // SUB: likewise
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDelete = 0x7F;

// Longer parameters than this belong to no key; such a sequence is read to
// its end and dropped.
constexpr std::size_t kMaxParameters = 16;
// The largest number a parameter holds: a cursor report of the largest
// window a terminal tells (65535 on a side) is still one.
constexpr int kMaxNumber = 65535;

// A plain key's event, made in place: a flood of typed bytes is read one
// event a byte, and a temporary's optional scan code costs more than the
// rest of the byte's reading.
void PressPlain(std::uint8_t code, std::vector<TerminalEvent>& out) { out.emplace_back().key.code = code; }

TerminalEvent Extended(std::string_view name) { return TerminalEvent::Press(KeyPress::Extended(PcScanCode(name))); }

// The keys named by a final byte alone: the cursor keys as ANSI and VT100
// send them (also with the modifier form "1;m"), and Home, End, Ins, PgUp,
// PgDn, Shift-Tab and F1-F12 as SCO-ANSI and bulletin-board terminals do.
struct FinalKey {
  char final;
  std::string_view name;
};

constexpr std::array<FinalKey, 24> kCsiFinalKeys = {{
    {'A', "Up"},  {'B', "Down"}, {'C', "Right"}, {'D', "Left"}, {'H', "Home"}, {'F', "End"},
    {'K', "End"}, {'@', "Ins"},  {'L', "Ins"},   {'I', "PgUp"}, {'G', "PgDn"}, {'M', "F1"},
    {'N', "F2"},  {'O', "F3"},   {'P', "F4"},    {'Q', "F5"},   {'R', "F6"},   {'S', "F7"},
    {'T', "F8"},  {'U', "F9"},   {'V', "F10"},   {'W', "F11"},  {'X', "F12"},  {'Z', ""},
}};

// The keys xterm sends with a modifier as ESC [ 1 ; m final.
constexpr std::array<FinalKey, 10> kModifiedFinalKeys = {{
    {'A', "Up"}, {'B', "Down"}, {'C', "Right"}, {'D', "Left"}, {'H', "Home"},
    {'F', "End"}, {'P', "F1"},  {'Q', "F2"},    {'R', "F3"},   {'S', "F4"},
}};

// ESC O final: VT100 cursor keys in application mode, PF1-PF4 as F1-F4.
constexpr std::array<FinalKey, 10> kSs3Keys = {{
    {'A', "Up"}, {'B', "Down"}, {'C', "Right"}, {'D', "Left"}, {'H', "Home"},
    {'F', "End"}, {'P', "F1"},  {'Q', "F2"},    {'R', "F3"},   {'S', "F4"},
}};

// ESC [ n ~ as VT220, xterm, rxvt and the Linux console send it.
struct TildeKey {
  int number;
  std::string_view name;
};

constexpr std::array<TildeKey, 20> kTildeKeys = {{
    {1, "Home"},  {2, "Ins"},   {3, "Del"},  {4, "End"},  {5, "PgUp"}, {6, "PgDn"}, {7, "Home"},
    {8, "End"},   {11, "F1"},   {12, "F2"},  {13, "F3"},  {14, "F4"},  {15, "F5"},  {17, "F6"},
    {18, "F7"},   {19, "F8"},   {20, "F9"},  {21, "F10"}, {23, "F11"}, {24, "F12"},
}};

std::optional<TerminalEvent> FinalKeyEvent(const FinalKey* begin, const FinalKey* end, std::uint8_t final) {
  for (const FinalKey* key = begin; key != end; ++key) {
    if (static_cast<std::uint8_t>(key->final) != final) continue;
    if (key->name.empty()) return TerminalEvent::Press(KeyPress::Extended(kShiftTabScanCode));
    return Extended(key->name);
  }
  return std::nullopt;
}

// The numbers of a parameter string such as "1;5"; an empty field counts as
// 0. Nothing when it holds anything but digits and semicolons.
std::optional<std::vector<int>> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  if (parameters.empty()) return numbers;
  int value = 0;
  for (const char ch : parameters) {
    if (ch == ';') {
      numbers.push_back(value);
      value = 0;
    } else if (ch >= '0' && ch <= '9') {
      value = value * 10 + (ch - '0');
      if (value > kMaxNumber) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  numbers.push_back(value);
  return numbers;
}

}  // namespace

void TerminalInputDecoder::Reset() {
  state_ = State::Ground;
  parameters_.clear();
  intermediate_ = false;
  overlong_ = false;
  utf8_.clear();
  utf8Length_ = 0;
}

void TerminalInputDecoder::Restart(std::uint8_t byte, std::vector<TerminalEvent>& out) {
  Reset();
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte != kCancel && byte != kSubstitute) {
    Ground(byte, out);
  }
}

void TerminalInputDecoder::Ground(std::uint8_t byte, std::vector<TerminalEvent>& out) {
  if (afterCarriageReturn_) {
    afterCarriageReturn_ = false;
    if (byte == kLineFeed || byte == kNul) return;
  }
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte == kCarriageReturn) {
    PressPlain(kKeyEnter, out);
    afterCarriageReturn_ = true;
  } else if (byte == kCtrlC) {
    out.push_back(TerminalEvent::BreakKey());
  } else if (byte == kKeyBackspace || byte == kDelete) {
    PressPlain(kKeyBackspace, out);
  } else if (byte == kNul) {
    // A NUL of its own is line padding, not a key.
  } else if (encoding_ == InputEncoding::Other && byte >= 0x20 && byte != kDelete) {
    read_.clear();
    if (reader_) reader_(byte, read_);
    for (const char32_t cp : read_) {
      if (const auto code = UnicodeToCp437(cp)) PressPlain(*code, out);
    }
  } else if (byte < 0x80 || encoding_ == InputEncoding::Cp437) {
    PressPlain(byte, out);
  } else {
    // The lead byte of a UTF-8 character says how long it is.
    if (byte >= 0xC2 && byte <= 0xDF) {
      utf8Length_ = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      utf8Length_ = 3;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      utf8Length_ = 4;
    } else {
      return;  // not a lead byte: dropped
    }
    utf8_.assign(1, static_cast<char>(byte));
    state_ = State::Utf8;
  }
}

void TerminalInputDecoder::SetEncoding(InputEncoding encoding, CharacterReader reader) {
  encoding_ = encoding;
  reader_ = std::move(reader);
}

void TerminalInputDecoder::Learn(std::string_view sequence, KeyPress key) {
  if (sequence.size() < 2 || static_cast<std::uint8_t>(sequence[0]) >= 0x20) return;
  if (DecodeTerminalBytes(sequence) == std::vector<TerminalEvent>{TerminalEvent::Press(key)}) return;
  for (Learned& learned : learned_) {
    if (learned.sequence == sequence) {
      learned.key = key;
      return;
    }
  }
  learned_.push_back({std::string(sequence), key});
  learnedFirst_[static_cast<std::uint8_t>(sequence[0])] = true;
}

bool TerminalInputDecoder::StartsLearned(std::uint8_t byte) const { return learnedFirst_[byte]; }

void TerminalInputDecoder::Hold(std::uint8_t byte, std::vector<TerminalEvent>& out) {
  held_.push_back(static_cast<char>(byte));
  const bool longer = std::any_of(learned_.begin(), learned_.end(), [this](const Learned& learned) {
    return learned.sequence.size() > held_.size() && learned.sequence.compare(0, held_.size(), held_) == 0;
  });
  if (!longer) ReleaseHeld(out);
}

void TerminalInputDecoder::ReleaseHeld(std::vector<TerminalEvent>& out) {
  std::string rest = std::move(held_);
  held_.clear();
  // The longest learned sequence the held bytes start with is a key; else
  // the first byte goes the built-in way and the rest is read again.
  const Learned* best = nullptr;
  for (const Learned& learned : learned_) {
    if (rest.compare(0, learned.sequence.size(), learned.sequence) == 0 &&
        (!best || learned.sequence.size() > best->sequence.size())) {
      best = &learned;
    }
  }
  if (best) {
    out.push_back(TerminalEvent::Press(best->key));
    rest.erase(0, best->sequence.size());
  } else {
    Step(static_cast<std::uint8_t>(rest[0]), out);
    rest.erase(0, 1);
  }
  Feed(rest, out);
}

void TerminalInputDecoder::Feed(std::string_view bytes, std::vector<TerminalEvent>& out) {
  for (const char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    // A typed character between sequences, as most of what comes is, and
    // all of a flood: the short way.
    if (state_ == State::Ground && !afterCarriageReturn_ && held_.empty() && !learnedFirst_[byte] && byte >= 0x20 &&
        byte != kDelete && (byte < 0x80 ? encoding_ != InputEncoding::Other : encoding_ == InputEncoding::Cp437)) {
      PressPlain(byte, out);
      continue;
    }
    if (encoding_ == InputEncoding::Other && reader_ && (byte < 0x20 || byte == kDelete)) {
      // A control ends the other set's unfinished character.
      read_.clear();
      reader_(byte, read_);
    }
    if (state_ == State::Ground && (!held_.empty() || StartsLearned(byte))) {
      Hold(byte, out);
    } else {
      Step(byte, out);
    }
  }
}

void TerminalInputDecoder::Step(std::uint8_t byte, std::vector<TerminalEvent>& out) {
  {
    switch (state_) {
      case State::Ground:
        Ground(byte, out);
        break;

      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
        } else if (byte == 'O') {
          state_ = State::Ss3;
        } else {
          // Not a sequence: the Esc key, and then whatever came after it.
          PressPlain(kKeyEscape, out);
          Reset();
          Ground(byte, out);
        }
        break;

      case State::Csi:
      case State::Ss3:
        if (state_ == State::Csi && byte == '[' && parameters_.empty() && !intermediate_ && !overlong_) {
          state_ = State::ConsoleF;
        } else if (byte >= 0x30 && byte <= 0x3F) {
          if (intermediate_) {
            Reset();  // a parameter after an intermediate: malformed, dropped
          } else if (parameters_.size() < kMaxParameters) {
            parameters_.push_back(static_cast<char>(byte));
          } else {
            overlong_ = true;
          }
        } else if (byte >= 0x20 && byte <= 0x2F) {
          intermediate_ = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
          if (state_ == State::Csi) {
            FinishCsi(byte, out);
          } else {
            FinishSs3(byte, out);
          }
          Reset();
        } else if (byte < 0x20) {
          Restart(byte, out);
        } else {
          Reset();  // DEL or a byte above 127 inside a sequence: dropped with it
        }
        break;

      case State::ConsoleF:
        if (byte >= 'A' && byte <= 'E') {
          static constexpr std::array<std::string_view, 5> kKeys = {"F1", "F2", "F3", "F4", "F5"};
          out.push_back(Extended(kKeys[byte - 'A']));
          Reset();
        } else if (byte < 0x20) {
          Restart(byte, out);
        } else {
          Reset();
        }
        break;

      case State::Utf8:
        if (byte >= 0x80 && byte <= 0xBF) {
          utf8_.push_back(static_cast<char>(byte));
          if (utf8_.size() == utf8Length_) {
            for (const std::uint8_t code : TypedCodes(utf8_)) PressPlain(code, out);
            Reset();
          }
        } else {
          // A character cut short is dropped; the byte starts afresh.
          Reset();
          Ground(byte, out);
        }
        break;
    }
  }
}

void TerminalInputDecoder::FinishCsi(std::uint8_t final, std::vector<TerminalEvent>& out) {
  if (overlong_ || intermediate_) return;
  const std::optional<std::vector<int>> numbers = Numbers(parameters_);
  if (!numbers) return;
  const std::vector<int>& n = *numbers;
  if (parameters_.empty()) {
    if (const auto event = FinalKeyEvent(kCsiFinalKeys.data(), kCsiFinalKeys.data() + kCsiFinalKeys.size(), final)) {
      out.push_back(*event);
    }
    return;
  }
  if (final == '~') {
    if (n.size() > 2) return;
    for (const TildeKey& key : kTildeKeys) {
      if (key.number == n[0]) out.push_back(Extended(key.name));
    }
    return;
  }
  if (n.size() != 2) return;
  // ESC [ 1 ; m final: a key with modifiers, which are ignored. Any other
  // row in ESC [ row ; column R is the cursor position report.
  if (n[0] == 1) {
    const FinalKey* begin = kModifiedFinalKeys.data();
    if (const auto event = FinalKeyEvent(begin, begin + kModifiedFinalKeys.size(), final)) out.push_back(*event);
    return;
  }
  if (final == 'R' && n[0] >= 1 && n[1] >= 1) out.push_back(TerminalEvent::Position(n[0], n[1]));
}

void TerminalInputDecoder::FinishSs3(std::uint8_t final, std::vector<TerminalEvent>& out) {
  if (overlong_ || intermediate_ || !Numbers(parameters_)) return;
  if (final == 'M') {  // the keypad's Enter
    PressPlain(kKeyEnter, out);
    return;
  }
  if (const auto event = FinalKeyEvent(kSs3Keys.data(), kSs3Keys.data() + kSs3Keys.size(), final)) {
    out.push_back(*event);
  }
}

void TerminalInputDecoder::Timeout(std::vector<TerminalEvent>& out) {
  // Each round takes at least one held byte.
  while (!held_.empty()) ReleaseHeld(out);
  if (state_ == State::Escape) PressPlain(kKeyEscape, out);
  Reset();
}

std::vector<TerminalEvent> DecodeTerminalBytes(std::string_view bytes, InputEncoding encoding) {
  TerminalInputDecoder decoder(encoding);
  std::vector<TerminalEvent> events;
  decoder.Feed(bytes, events);
  decoder.Timeout(events);
  return events;
}

}  // namespace tyx
