/*
 * Turns a drop file's text into a DropFile. The text is first cut into trimmed lines, and the
 * parser for the chosen format then picks lines by number and makes strings, clamped numbers or
 * flags of them. A line that cannot be used ends the parse with a DropFileError thrown by
 * Lines::Refuse. What the parser had learned of the caller's line by then travels out with the
 * error, which ParseDropFile completes.
 */
#include "hosts/door/drop_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <vector>

#include "machine/escaped_text.h"

namespace tyx {

namespace {

constexpr char kEndOfFile = 0x1A;  // DOS editors end text files with it

// Folds only A to Z, so the result does not depend on the locale, and bytes above 127 must match
// exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Strips both ends only; a tab or 0x1A inside the text stays. A file whose last newline is
// followed by a lone 0x1A therefore gains a last line that is empty but counts as present.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == kEndOfFile; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The file's lines, from 1, with whatever ends them (LF, CR LF) taken off.
class Lines {
 public:
  // The stored lines are views into `text`, which must outlive this object. A newline at the very
  // end adds no empty line after it.
  Lines(std::string_view text, std::string fileName) : fileName_(std::move(fileName)) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      lines_.push_back(Trimmed(text.substr(0, end)));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }

  bool Has(int number) const { return number >= 1 && static_cast<std::size_t>(number) <= lines_.size(); }

  std::string_view Text(int number) const {
    if (!Has(number)) Refuse(number, "is missing (the file has " + std::to_string(lines_.size()) + " lines)");
    return lines_[static_cast<std::size_t>(number) - 1];
  }

  // The line as a whole number, clamped to [low, high].
  std::int64_t Number(int number, std::string_view what, std::int64_t low, std::int64_t high) const {
    const std::string_view text = Text(number);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The parse stops at the first byte that does not fit a number, so "12x" and a lone sign fall
    // short of the end and are refused. An empty line needs its own test, since there the start is
    // already the end.
    if (digits.empty() || end != digits.data() + digits.size()) {
      Refuse(number, std::string(what) + " " + QuotedText(text) + " is not a whole number");
    }
    // Too many digits still reach the end, but from_chars leaves `value` at 0, so the sign has to
    // pick the bound.
    if (error == std::errc::result_out_of_range) return digits.front() == '-' ? low : high;
    return std::clamp(value, low, high);
  }

  std::string Source(int number) const { return fileName_ + " line " + std::to_string(number); }

  [[noreturn]] void Refuse(int number, const std::string& why) const {
    throw DropFileError(Source(number) + ": " + why);
  }

 private:
  std::string fileName_;
  std::vector<std::string_view> lines_;
};

// Each fills `drop` line by line and says in `known` how the caller is
// reached as soon as the file has told it.
void ParseDoor32Sys(const Lines& lines, bool lineElsewhere, DropFile& drop, std::optional<CallerLine>& known) {
  drop.format = DropFileFormat::Door32Sys;
  // The range is one wider than the valid types on each side, so a wrong number stays wrong after
  // clamping: 7 becomes 3 and lands in the default case.
  const std::int64_t commType = lines.Number(1, "the comm type", -1, 3);
  switch (commType) {
    case 0:
      drop.line = CallerLine::StandardIo;
      known = drop.line;
      break;
    case 1:
    case 2: {
      drop.line = commType == 1 ? CallerLine::Serial : CallerLine::Socket;
      known = drop.line;
      if (lineElsewhere) break;
      const std::string what = HandleName(drop.line);
      // A handle is taken exactly or not at all: a clamped one would name
      // another descriptor than the file's.
      const std::int64_t handle = lines.Number(2, what, -1, std::int64_t{INT_MAX} + 1);
      // 4294967296 was clamped to 2147483648, one above INT_MAX, and is refused here; -7 became -1
      // and is refused too.
      if (handle < 0 || handle > INT_MAX) {
        lines.Refuse(2, what + " " + QuotedText(lines.Text(2)) + " is not a descriptor");
      }
      drop.socket = static_cast<int>(handle);
      drop.socketSource = lines.Source(2);
      drop.socketText = std::string(lines.Text(2));
      break;
    }
    default:
      lines.Refuse(1, "the comm type " + QuotedText(lines.Text(1)) + " is none of 0, 1 and 2");
  }
  drop.realName = std::string(lines.Text(6));
  drop.alias = std::string(lines.Text(7));
  // 2000 minutes are clamped to 1440, which gives 86400 seconds, the same ceiling as
  // kMaxSecondsLeft.
  drop.secondsLeft = lines.Number(9, "the minutes left", 0, kMaxSecondsLeft / 60) * 60;
  // 1 ANSI, 2 AVATAR, 3 RIP, 4 and up richer still: all of them speak ANSI.
  const std::int64_t emulation = lines.Number(10, "the emulation", -1, 4);
  if (emulation < 0) lines.Refuse(10, "the emulation " + QuotedText(lines.Text(10)) + " is not 0 or more");
  if (emulation == 0) {
    drop.ansi = false;
    drop.noAnsiSource = lines.Source(10);
  }
  drop.node = static_cast<int>(lines.Number(11, "the node", 0, 65535));
}

void ParseDoorSys(const Lines& lines, DropFile& drop, std::optional<CallerLine>& known) {
  drop.format = DropFileFormat::DoorSys;
  // The port only says whether the caller is local (COM0:) or remote; the
  // board runs the door on standard input and output either way.
  drop.line = CallerLine::StandardIo;
  known = drop.line;
  lines.Text(1);
  drop.realName = std::string(lines.Text(10));
  // Seconds are the finer measure; boards that leave them out still give minutes.
  const std::string_view seconds = lines.Text(18);
  const bool secondsGiven = !seconds.empty() && seconds.find_first_not_of("+-0123456789") == std::string_view::npos;
  drop.secondsLeft = secondsGiven ? lines.Number(18, "the seconds left", 0, kMaxSecondsLeft)
                                  : lines.Number(19, "the minutes left", 0, kMaxSecondsLeft / 60) * 60;
  const std::string_view graphics = lines.Text(20);
  if (SameNameIgnoringCase(graphics, "GR")) {
    drop.ansi = true;
  } else if (SameNameIgnoringCase(graphics, "NG") || SameNameIgnoringCase(graphics, "7E")) {
    drop.ansi = false;
    drop.noAnsiSource = lines.Source(20);
  } else {
    lines.Refuse(20, "the graphics mode " + QuotedText(graphics) + " is none of GR, NG and 7E");
  }
  const std::int64_t rows = lines.Number(21, "the screen length", 0, kMaxScreenRows);
  // A length of 0, or a negative one clamped to it, leaves screenRows empty, as if the file gave
  // none.
  if (rows > 0) drop.screenRows = static_cast<int>(rows);
  drop.alias = lines.Has(36) ? std::string(lines.Text(36)) : std::string();
}

}  // namespace

std::string HandleName(CallerLine line) {
  return line == CallerLine::Serial ? "the serial port's handle" : "the socket handle";
}

std::string SocketHandleRefusal(const DropFile& drop, std::string_view why) {
  return drop.socketSource + ": " + HandleName(drop.line) + " " + QuotedText(drop.socketText) + " " + std::string(why);
}

std::optional<DropFileFormat> DropFileFormatOf(std::string_view fileName) {
  if (SameNameIgnoringCase(fileName, "door32.sys")) return DropFileFormat::Door32Sys;
  if (SameNameIgnoringCase(fileName, "door.sys")) return DropFileFormat::DoorSys;
  return std::nullopt;
}

DropFile ParseDropFile(DropFileFormat format, std::string_view text, const std::string& fileName,
                       bool lineElsewhere) {
  const Lines lines(text, fileName);
  DropFile drop;
  std::optional<CallerLine> known;
  try {
    if (format == DropFileFormat::Door32Sys) {
      ParseDoor32Sys(lines, lineElsewhere, drop, known);
    } else {
      ParseDoorSys(lines, drop, known);
    }
  } catch (DropFileError& error) {
    error.line = known;
    error.handle = drop.socket;
    throw;
  }
  return drop;
}

}  // namespace tyx
