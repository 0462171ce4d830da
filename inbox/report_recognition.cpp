#include "inbox/report_recognition.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "inbox/rejoined_lines.h"
#include "inbox/report_layout.h"
#include "machine/cp437.h"
#include "machine/escaped_text.h"
#include "questionnaire/report_format.h"

namespace tyx::inbox {

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Whether a line of text begins report line `number` (1 to 22).
bool Begins(std::string_view line, int number) {
  const LineStart& start = LineStartOf(number);
  return start.fixed ? line == start.text : StartsWith(line, start.text);
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(std::string_view bytes) {
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < bytes.size()) {
    if (!DecodeUtf8(bytes, at, cp)) return false;
  }
  return true;
}

// One line of text as it came, and whether CR LF ended it.
struct TextLine {
  std::string_view text;
  bool crLf = false;
};

// Text with LF in it is split at LF (a CR before it is part of the line
// end; any other CR, such as an Enter typed as the Y/N key, stays in the
// line); text without any LF, at CR.
std::vector<TextLine> SplitLines(std::string_view text) {
  const char end = text.find('\n') != std::string_view::npos ? '\n' : '\r';
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find(end, start);
    const bool ended = stop != std::string_view::npos;
    if (!ended) stop = text.size();
    std::string_view line = text.substr(start, stop - start);
    bool crLf = false;
    if (end == '\n' && ended && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      crLf = true;
    }
    lines.push_back({line, crLf});
    start = ended ? stop + 1 : stop;
  }
  return lines;
}

using ReportText = std::array<std::string, kReportLineCount>;

// The 22 lines taken from the text, still in the text's character set.
struct Block {
  ReportText lines;
  bool lineEndsChanged = false;
  bool rewrapped = false;
};

struct Refusal {
  std::string reason;
  bool damaged = false;
};

Recognition Refused(const Refusal& refusal) {
  Recognition result;
  result.reason = refusal.reason;
  result.damaged = refusal.damaged;
  return result;
}

std::string LineName(int number) { return "line " + std::to_string(number); }

// A flowed sender puts a space before every line that begins with one.
std::string_view Unstuffed(std::string_view line, bool stuffed) {
  if (stuffed && !line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

std::string RightTrimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// Reads the report's lines from the text's lines, one after another. In
// flowed text a line that ends in a space goes on in the next one, unless
// the next begins the report's next line (a sender that kept a space at
// the end of a line); `stuffed` says whether the sender put a space before
// every line that begins with one, as flowed text asks.
class BlockReader {
 public:
  BlockReader(const std::vector<TextLine>& text, const TextForm& form, bool stuffed, std::size_t first, Block& block)
      : text_(text), form_(form), stuffed_(stuffed), next_(first), block_(block) {}

  // Report line `number` into `line`.
  std::optional<Refusal> TakeLine(int number, std::string& line) {
    if (next_ >= text_.size()) return Refusal{"the report is cut short: " + LineName(number) + " is missing", true};
    line = Take();
    while (GoesOn(line, number)) {
      // A mailbox writes ">From " for a line that began with "From ".
      if (StartsWith(text_[next_].text, ">From ")) {
        return Refusal{LineName(number) + " goes on in a line that a mailbox may have changed (\">From \")", true};
      }
      if (form_.delSp) line.pop_back();
      line += Take();
      block_.rewrapped = true;
    }
    return std::nullopt;
  }

  std::size_t Next() const { return next_; }
  bool Stuffed() const { return stuffed_; }

  std::string_view Unstuffed(std::string_view line) const { return inbox::Unstuffed(line, stuffed_); }

 private:
  std::string Take() {
    const TextLine& line = text_[next_++];
    if (!line.crLf) block_.lineEndsChanged = true;
    return std::string(Unstuffed(line.text));
  }

  // A soft break: the line ends in a space, is no signature separator, and
  // what follows does not begin the report's next line.
  bool GoesOn(const std::string& line, int number) const {
    if (!form_.flowed || line.empty() || line.back() != ' ' || line == "-- " || next_ >= text_.size()) return false;
    return number == kReportLineCount || !Begins(Unstuffed(text_[next_].text), number + 1);
  }

  const std::vector<TextLine>& text_;
  const TextForm& form_;
  bool stuffed_;
  std::size_t next_;
  Block& block_;
};

// A character code page 437 lacks, named and quoted safely.
Refusal Lacking(int number, char32_t cp) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
  std::string character;
  AppendUtf8(character, cp);
  return Refusal{LineName(number) + " holds the character " + hex + " (" + QuotedText(character) +
                     "), which code page 437 does not have",
                 true};
}

// One line of UTF-8 text as code page 437 bytes.
std::optional<Refusal> Utf8LineToCp437(int number, std::string& line) {
  std::string bytes;
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < line.size()) {
    if (!DecodeUtf8(line, at, cp)) return Refusal{LineName(number) + " is not valid UTF-8", true};
    const std::optional<std::uint8_t> code = UnicodeToCp437(cp);
    if (!code) return Lacking(number, cp);
    bytes.push_back(static_cast<char>(*code));
  }
  line = std::move(bytes);
  return std::nullopt;
}

// The report's lines as code page 437 bytes; `converted` when they were
// not already.
std::optional<Refusal> ToCp437(const TextForm& form, ReportText& lines, bool& converted) {
  std::string all;
  for (const std::string& line : lines) all += line;
  converted = false;
  if (IsAscii(all)) return std::nullopt;
  TextCharset charset = form.charset;
  if (charset == TextCharset::Undeclared) {
    if (IsUtf8(all)) {
      return Refusal{"its characters beyond ASCII could be UTF-8 or code page 437, and the text does not say which",
                     true};
    }
    charset = TextCharset::Cp437;
  }
  if (charset == TextCharset::Other && !form.undecodable.empty()) return Refusal{form.undecodable, true};
  if (charset == TextCharset::Ascii || charset == TextCharset::Other) {
    return Refusal{"it is in a character set other than UTF-8 or code page 437, so its characters beyond ASCII "
                   "cannot be told",
                   true};
  }
  if (charset == TextCharset::Cp437) return std::nullopt;
  converted = true;
  for (int number = 1; number <= kReportLineCount; ++number) {
    if (auto refusal = Utf8LineToCp437(number, lines[number - 1])) return refusal;
  }
  return std::nullopt;
}

std::string Undone(bool lineEndsChanged, bool rewrapped, bool converted, const TextForm& form) {
  std::string undone;
  const auto add = [&undone](const char* what) { undone += (undone.empty() ? "" : ", ") + std::string(what); };
  if (lineEndsChanged) add("line ends");
  if (rewrapped) add("re-wrapped lines");
  if (converted) add(form.decoded ? "character set" : "UTF-8");
  return undone;
}

std::string Joined(const ReportText& lines) {
  std::string report;
  for (const std::string& line : lines) report += line + std::string(kCrLf);
  return report;
}

// Whether `line`, in the text's characters, reads as report line `number`:
// it is put among the lines of a report that reads, and read.
bool FitsLine(int number, const std::string& line, const TextForm& form) {
  std::string bytes = line;
  if (form.charset == TextCharset::Utf8) {
    if (Utf8LineToCp437(number, bytes)) return false;
  } else if ((form.charset == TextCharset::Ascii || form.charset == TextCharset::Other) && !IsAscii(bytes)) {
    return false;
  }
  static const std::vector<std::string> kReport = ReportLines(ApplicationRecord{});
  std::string report;
  for (int i = 0; i < kReportLineCount; ++i) report += i == number - 1 ? bytes + std::string(kCrLf) : kReport[i];
  return ReadReport(report).record.has_value();
}

// A record read from text; the page's mail text shows code 0 (an extended
// key) as a space, like the space key, whatever character set the mail then
// says it is in.
Recognition Accepted(ApplicationRecord record, std::string undone, bool wholeFile) {
  if (!wholeFile && record.internetAccessKey == ' ') {
    return Refused({LineName(17) + ": the Y/N key shows as a space, which the text cannot tell from an extended key",
                    true});
  }
  Recognition result;
  result.record = std::move(record);
  result.recovered = true;
  result.undone = std::move(undone);
  return result;
}

// The text read again with the lines a mail program broke joined back, for
// text whose lines as they stand are not the report. Nothing when no way of
// joining gave anything to say.
std::optional<Recognition> RecoverRewrapped(const std::vector<TextLine>& lines, const TextForm& form, bool stuffed,
                                            std::size_t second, std::size_t third) {
  WrappedText wrapped;
  for (const TextLine& line : lines) wrapped.lines.push_back(Unstuffed(line.text, stuffed));
  wrapped.second = second;
  wrapped.third = third;
  wrapped.flowed = form.flowed;
  wrapped.delSp = form.delSp;
  wrapped.utf8 = form.charset == TextCharset::Utf8;
  const Rejoinings found =
      RejoinBrokenLines(wrapped, [&form](int number, const std::string& line) { return FitsLine(number, line, form); });

  struct Reading {
    ApplicationRecord record;
    const Rejoining* way = nullptr;
    bool converted = false;
  };
  std::vector<Reading> readings;
  std::optional<Refusal> doubt;    // a way that reads as a report, though how cannot be told
  std::optional<Refusal> charset;  // a way whose characters are not the report's
  std::optional<Refusal> noWidth;  // a way that reads as a report, but no re-wrapping breaks so
  using Verdict = Rejoining::Verdict;
  for (const Rejoining& way : found.ways) {
    const std::string broken = LineName(way.brokenLine);
    switch (way.verdict) {
      case Verdict::Read:
        for (ReportText text : way.readings) {
          text[1] = LineStartOf(2).text;
          bool converted = false;
          if (auto refusal = ToCp437(form, text, converted)) {
            if (!charset) charset = std::move(refusal);
            continue;
          }
          ReportReading reading = ReadReport(Joined(text));
          if (!reading.record) continue;
          const bool known = std::any_of(readings.begin(), readings.end(),
                                         [&](const Reading& seen) { return seen.record == *reading.record; });
          if (!known) readings.push_back({*reading.record, &way, converted});
        }
        break;
      case Verdict::SpacesUncounted:
        if (!doubt) {
          doubt = Refusal{broken + " is broken in two, and the mail program that broke it may have removed spaces "
                                   "where it did: whether none, one or more stood there cannot be told; the report "
                                   "attached as a file is read exactly",
                          true};
        }
        break;
      case Verdict::SpacesBothSides:
        if (!doubt) {
          doubt = Refusal{broken + " is broken in two between spaces, which a mail program may have kept, moved or "
                                   "added: what stood there cannot be told",
                          true};
        }
        break;
      case Verdict::MailboxFrom:
        if (!doubt) doubt = Refusal{broken + " goes on in a line that a mailbox may have changed (\">From \")", true};
        break;
      case Verdict::NoWidth:
        if (!noWidth) {
          noWidth = Refusal{broken + " goes on in the next line, but not where a mail program re-wrapping the text at "
                                     "one width breaks lines: how to join it cannot be told",
                            true};
        }
        break;
    }
  }
  if (!doubt && found.tooMany && (!readings.empty() || charset || noWidth)) {
    doubt = Refusal{"its lines can be joined back into a report in more ways than are looked at", true};
  }
  if (doubt) return Refused(*doubt);
  if (readings.size() > 1) {
    return Refused({LineName(readings[0].way->brokenLine) +
                        " is broken in two, and joined back it reads as more than one report (the space that ends "
                        "a broken line may be the answer's own or one a mail program added): which the applicant "
                        "wrote cannot be told",
                    true});
  }
  if (readings.size() == 1) {
    const Rejoining& way = *readings[0].way;
    bool lineEndsChanged = false;
    for (std::size_t i = second; i < way.end; ++i) lineEndsChanged = lineEndsChanged || !lines[i].crLf;
    const bool rewrapped = way.end - third > static_cast<std::size_t>(kReportLineCount - 2);
    return Accepted(readings[0].record, Undone(lineEndsChanged, rewrapped, readings[0].converted, form), false);
  }
  if (charset) return Refused(*charset);
  if (noWidth) return Refused(*noWidth);
  return std::nullopt;
}

constexpr std::size_t kBrokenLineClue = 20;
// Mail programs break lines at 60 to 78 characters.
constexpr std::size_t kLongLine = 60;

// The anchor is line 2, the same in every character set the text may be in.
Recognition Recover(std::string_view text, const TextForm& form, bool wholeFile) {
  const std::vector<TextLine> lines = SplitLines(text);
  const std::string& second = LineStartOf(2).text;
  const std::string trimmed = RightTrimmed(second);

  // Line 2 found where some text line begins it; a flowed sender stuffs it.
  Block block;
  std::optional<std::size_t> anchor;
  std::optional<BlockReader> reader;
  for (std::size_t i = 0; i < lines.size() && !anchor; ++i) {
    for (const bool stuffed : {false, true}) {
      if (stuffed && !form.flowed) continue;
      BlockReader candidate(lines, form, stuffed, i, block);
      const std::string_view first = candidate.Unstuffed(lines[i].text);
      if (first.empty() || !StartsWith(second, RightTrimmed(first)) ||
          (stuffed && first.size() == lines[i].text.size())) {
        continue;
      }
      block = Block{};
      std::string line;
      if (candidate.TakeLine(2, line)) continue;
      if (line == trimmed) {
        return Refused({"a mail program removed the spaces at the ends of its lines (" + LineName(2) +
                            " lost its last space), so an answer that ended in a space cannot be told from one that "
                            "did not; the report attached as a file is read exactly",
                        true});
      }
      if (line != second) continue;
      anchor = i;
      block.lines[1] = line;
      reader.emplace(candidate);
      break;
    }
  }
  if (!anchor) {
    for (const TextLine& line : lines) {
      if (line.text.size() >= kBrokenLineClue && line.text.size() < trimmed.size() && StartsWith(second, line.text)) {
        return Refused({LineName(2) + " is broken in two: a mail program re-wrapped the text with nothing to tell "
                                      "how to join it",
                        true});
      }
    }
    return Refused({"it does not hold a report (no line reads as the report's second line)", false});
  }
  if (wholeFile && (*anchor != 1 || !lines[0].text.empty())) {
    return Refused({"it does not begin as a report: " + LineName(1) + " should be empty", true});
  }
  const std::size_t third = reader->Next();
  // Why the text's lines, one for each of the report's, are not the report.
  std::optional<Refusal> asTheyStand;
  bool converted = false;
  for (int number = 3; number <= kReportLineCount && !asTheyStand; ++number) {
    asTheyStand = reader->TakeLine(number, block.lines[number - 1]);
  }
  if (!asTheyStand) {
    if (wholeFile && reader->Next() < lines.size()) {
      return Refused({"more text follows the report's last line", true});
    }
    asTheyStand = ToCp437(form, block.lines, converted);
    // In a file its lines are the report's; in text they may not be, and
    // the line named is found again below.
    if (asTheyStand && wholeFile) return Refused(*asTheyStand);
  }
  if (!asTheyStand) {
    ReportReading reading = ReadReport(Joined(block.lines));
    if (reading.record) {
      return Accepted(std::move(*reading.record), Undone(block.lineEndsChanged, block.rewrapped, converted, form),
                      wholeFile);
    }
    std::string why = LineName(reading.line) + ": " + reading.reason;
    const auto isLong = [&](int number) { return block.lines[number - 1].size() >= kLongLine; };
    if (!form.flowed && reading.line > 2 && (isLong(reading.line) || isLong(reading.line - 1))) {
      why += " (a mail program may have broken a long line in two)";
    }
    asTheyStand = Refusal{why, true};
  }
  if (!wholeFile) {
    if (auto rewrapped = RecoverRewrapped(lines, form, reader->Stuffed(), *anchor, third)) return *rewrapped;
  }
  return Refused(*asTheyStand);
}

}  // namespace

TextCharset CharsetNamed(std::string_view name) {
  std::string lower;
  for (const char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower.empty()) return TextCharset::Undeclared;
  if (lower == "utf-8" || lower == "utf8") return TextCharset::Utf8;
  if (lower == "us-ascii" || lower == "ascii" || lower == "ansi_x3.4-1968") return TextCharset::Ascii;
  if (lower == "ibm437" || lower == "cp437" || lower == "437" || lower == "ibm-437" || lower == "csibm437") {
    return TextCharset::Cp437;
  }
  return TextCharset::Other;
}

Recognition RecogniseReport(std::string_view bytes) {
  if (bytes.size() > kMostReportBytes) {
    return Refused({"it is " + std::to_string(bytes.size()) + " bytes long, more than any report", false});
  }
  ReportReading exact = ReadReport(bytes);
  if (exact.record) {
    Recognition result;
    result.record = std::move(exact.record);
    return result;
  }
  // Only its line ends may differ: its bytes stay the program's own.
  const bool crLfOnly = [&] {
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
      if (at == 0 || bytes[at - 1] != '\r') return false;
    }
    return bytes.find('\n') != std::string_view::npos;
  }();
  if (!crLfOnly) {
    Recognition recovered = Recover(bytes, TextForm{}, true);
    if (recovered.record || recovered.damaged) return recovered;
  }
  const bool begins = StartsWith(bytes, std::string(kCrLf) + LineStartOf(2).text);
  if (!begins && exact.line <= 2) return Refused({"it is not a report: it does not begin as one", false});
  return Refused({LineName(exact.line) + ": " + exact.reason, true});
}

Recognition RecoverReportFromText(std::string_view text, const TextForm& form) { return Recover(text, form, false); }

}  // namespace tyx::inbox
