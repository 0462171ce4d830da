#include "inbox/rejoined_lines.h"

#include <algorithm>
#include <limits>

#include "inbox/report_layout.h"

namespace tyx::inbox {

namespace {

// Bounds for text made to have many ways: what is left is not read.
constexpr std::size_t kMostSteps = 20000;
constexpr std::size_t kMostWays = 8;
// A report line is at most a label, 255 characters and " ]".
constexpr std::size_t kMostLineCharacters = 300;
constexpr std::size_t kMostLineBytes = 4 * kMostLineCharacters;
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max() / 4;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWithSpace(std::string_view text) { return !text.empty() && text.back() == ' '; }

enum class Break { Soft, Hard };  // flowed's, with its space; any other line end

struct Piece {
  std::string_view text;
  Break before = Break::Hard;  // how the line before it was broken (not for a line's first)
};
using Pieces = std::vector<Piece>;

enum class Undoing { Keep, Space, Unmark };

std::string Joined(const Pieces& pieces, Undoing undoing, bool delSp) {
  std::string line(pieces.front().text);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view next = pieces[i].text;
    const bool spaceBefore = EndsWithSpace(line);
    if (pieces[i].before == Break::Soft) {
      if (delSp) line.pop_back();
    } else if (undoing == Undoing::Space && !spaceBefore && next.front() != ' ') {
      line += ' ';
    } else if (undoing == Undoing::Unmark && spaceBefore) {
      line.pop_back();
    }
    line += next;
  }
  return line;
}

// A length as a re-wrapper counts it: in characters, or in bytes.
std::size_t LengthOf(std::string_view text, bool characters) {
  if (!characters) return text.size();
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::size_t TrailingSpaces(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? text.size() : text.size() - last - 1;
}

// A hard break as the re-wrapping that made it saw it.
struct BreakSeen {
  std::size_t length = 0;   // of the broken line
  std::size_t visible = 0;  // the same without its trailing spaces
  std::size_t next = 0;     // the next line's first word or run of spaces; kUnbounded if it goes on past that line
  std::size_t leading = 0;  // the spaces the next line begins with
  bool endsWithSpace = false;
  bool beginsWithSpace = false;
  bool hyphen = false;
  std::size_t heldBack = 0;  // bytes after the next line's first that are UTF-8 continuation bytes
};

struct WaySeen {
  std::vector<BreakSeen> breaks;
  std::size_t widest = 0;  // the widest text line, without its trailing spaces
};

WaySeen SeenAs(const WrappedText& text, const std::array<Pieces, kReportLineCount>& lines, std::size_t end,
               bool characters) {
  WaySeen seen;
  for (std::size_t i = text.second; i < end; ++i) {
    const std::string_view line = text.lines[i];
    seen.widest = std::max(seen.widest, LengthOf(line.substr(0, line.size() - TrailingSpaces(line)), characters));
  }
  for (int number = 3; number <= kReportLineCount; ++number) {
    const Pieces& pieces = lines[number - 1];
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (pieces[i].before != Break::Hard) continue;
      const std::string_view a = pieces[i - 1].text;
      const std::string_view b = pieces[i].text;
      BreakSeen seenBreak;
      seenBreak.length = LengthOf(a, characters);
      seenBreak.visible = seenBreak.length - TrailingSpaces(a);
      seenBreak.endsWithSpace = EndsWithSpace(a);
      seenBreak.beginsWithSpace = b.front() == ' ';
      seenBreak.hyphen = !a.empty() && a.back() == '-';
      while (seenBreak.heldBack + 1 < b.size() &&
             (static_cast<unsigned char>(b[seenBreak.heldBack + 1]) & 0xC0) == 0x80) {
        ++seenBreak.heldBack;
      }
      seenBreak.leading = b.find_first_not_of(' ') == std::string_view::npos ? b.size() : b.find_first_not_of(' ');
      const std::size_t space = b.find(' ');
      const bool goesOnHard = i + 1 < pieces.size() && pieces[i + 1].before == Break::Hard;
      if (seenBreak.beginsWithSpace) {
        seenBreak.next = seenBreak.leading;
      } else if (space == std::string_view::npos && goesOnHard) {
        seenBreak.next = kUnbounded;
      } else {
        seenBreak.next = LengthOf(b.substr(0, space), characters);
      }
      seen.breaks.push_back(seenBreak);
    }
  }
  return seen;
}

// A program that keeps the spaces, breaking every line longer than `width`
// after a space (the space may stand one past the width, as flowed senders
// have it), before a run of spaces that does not fit, after a hyphen, or
// inside a word at the width.
bool KeepingAt(const WaySeen& seen, std::size_t width) {
  if (seen.widest > width) return false;
  for (const BreakSeen& b : seen.breaks) {
    if (b.endsWithSpace) {
      // the next word did not fit (or fitted only without the space after it)
      if (b.visible > width || b.length > width + 1 || b.length + b.next < width) return false;
    } else if (b.beginsWithSpace) {
      if (b.length > width || b.length + b.leading <= width) return false;
    } else if (b.hyphen) {
      if (b.length > width || b.length + b.next < width) return false;
    } else if (b.length != width) {
      return false;
    }
  }
  return true;
}

// Flowed text with DelSp that lost its header: every broken line ends in a
// space it added, after a word cut at the width (the space in the width or
// one past it; counting bytes, short of it by what looks like the rest of a
// UTF-8 character that it would not cut) or after the text's own space.
bool MarkingAt(const WaySeen& seen, std::size_t width, bool inBytes) {
  if (seen.widest > width) return false;
  for (const BreakSeen& b : seen.breaks) {
    if (!b.endsWithSpace) return false;
    if (b.length - b.visible == 1) {
      const std::size_t slack = inBytes ? b.heldBack : 0;
      if (b.visible + 1 + slack < width || b.visible > width) return false;
    } else if (b.length - 1 > width) {
      return false;
    }
  }
  return true;
}

class Rejoiner {
 public:
  Rejoiner(const WrappedText& text, const ReportLineFits& fits) : text_(text), fits_(fits) {}

  Rejoinings Run() {
    Walk(3, text_.third);
    return std::move(result_);
  }

 private:
  void Walk(int number, std::size_t at) {
    if (Exhausted()) return;
    if (number > kReportLineCount) {
      Finish(at);
      return;
    }
    if (at >= text_.lines.size() || !MayBegin(number, text_.lines[at])) return;
    Pieces& pieces = lines_[number - 1];
    pieces.assign(1, Piece{text_.lines[at]});
    std::size_t characters = LengthOf(text_.lines[at], text_.utf8);
    for (std::size_t next = at + 1;; ++next) {
      if (Exhausted()) return;
      const bool nextBegins =
          number == kReportLineCount || (next < text_.lines.size() && MayBegin(number + 1, text_.lines[next]));
      if (nextBegins && AnyFits(number, pieces)) {
        Walk(number + 1, next);
        if (result_.tooMany) return;
      }
      // An empty line is never a continuation: no program breaks a line into one.
      if (next >= text_.lines.size() || text_.lines[next].empty() || !MayGoOn(number, pieces)) return;
      characters += LengthOf(text_.lines[next], text_.utf8);
      if (characters > kMostLineCharacters) return;
      pieces.push_back({text_.lines[next], SoftBreakAfter(pieces.back().text) ? Break::Soft : Break::Hard});
    }
  }

  bool Exhausted() {
    if (++steps_ > kMostSteps || result_.ways.size() >= kMostWays) result_.tooMany = true;
    return result_.tooMany;
  }

  bool SoftBreakAfter(std::string_view line) const {
    return text_.flowed && EndsWithSpace(line) && line != "-- ";
  }

  // A text line with which report line `number` may begin: its fixed text,
  // or its start; in flowed text also a first part that a soft break ends.
  bool MayBegin(int number, std::string_view line) const {
    const LineStart& start = LineStartOf(number);
    if (start.fixed ? line == start.text : StartsWith(line, start.text)) return true;
    if (!SoftBreakAfter(line)) return false;
    const std::string_view part = text_.delSp ? line.substr(0, line.size() - 1) : line;
    return part.size() < start.text.size() && StartsWith(start.text, part);
  }

  // A fixed line goes on only while it is shorter than its text.
  bool MayGoOn(int number, const Pieces& pieces) const {
    const LineStart& start = LineStartOf(number);
    if (!start.fixed) return true;
    const std::string line = Joined(pieces, Undoing::Keep, text_.delSp);
    return line.size() < start.text.size() && StartsWith(start.text, line);
  }

  bool HasHardBreak(const Pieces& pieces) const {
    return std::any_of(pieces.begin() + 1, pieces.end(), [](const Piece& p) { return p.before == Break::Hard; });
  }

  bool Fits(int number, const Pieces& pieces, Undoing undoing) const {
    return fits_(number, Joined(pieces, undoing, text_.delSp));
  }

  bool AnyFits(int number, const Pieces& pieces) const {
    if (Fits(number, pieces, Undoing::Keep)) return true;
    return HasHardBreak(pieces) && (Fits(number, pieces, Undoing::Space) || Fits(number, pieces, Undoing::Unmark));
  }

  bool AllFit(Undoing undoing) const {
    for (int number = 3; number <= kReportLineCount; ++number) {
      if (!Fits(number, lines_[number - 1], undoing)) return false;
    }
    return true;
  }

  RejoinedLines LinesAs(Undoing undoing) const {
    RejoinedLines lines;
    for (int number = 3; number <= kReportLineCount; ++number) {
      lines[number - 1] = Joined(lines_[number - 1], undoing, text_.delSp);
    }
    return lines;
  }

  // Whether one width from `narrowest` to `widest` explains every hard
  // break, counted in characters or in bytes.
  template <typename Check>
  bool AtSomeWidth(std::size_t end, std::size_t narrowest, std::size_t widest, Check check) const {
    for (const bool inBytes : {false, true}) {
      const WaySeen seen = SeenAs(text_, lines_, end, text_.utf8 && !inBytes);
      for (std::size_t width = narrowest; width <= widest; ++width) {
        if (check(seen, width, inBytes)) return true;
      }
    }
    return false;
  }

  void Finish(std::size_t end) {
    Rejoining way;
    way.end = end;
    bool bothSides = false;
    bool removable = true;  // no hard break shows a space
    for (int number = 3; number <= kReportLineCount; ++number) {
      const Pieces& pieces = lines_[number - 1];
      for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (StartsWith(pieces[i].text, ">From ")) {
          way.brokenLine = number;
          way.verdict = Rejoining::Verdict::MailboxFrom;
          result_.ways.push_back(std::move(way));
          return;
        }
        if (pieces[i].before != Break::Hard) continue;
        if (way.brokenLine == 0) way.brokenLine = number;
        const bool ends = EndsWithSpace(pieces[i - 1].text);
        const bool begins = pieces[i].text.front() == ' ';
        bothSides = bothSides || (ends && begins);
        // Python's textwrap, which removes spaces, leaves the last of a full
        // line when the word after it is longer than a line: that space
        // does not tell.
        const bool wordGoesOn = pieces[i].text.find(' ') == std::string_view::npos && i + 1 < pieces.size() &&
                                pieces[i + 1].before == Break::Hard;
        removable = removable && !begins && (!ends || wordGoesOn);
      }
    }
    if (way.brokenLine == 0) {
      way.readings.push_back(LinesAs(Undoing::Keep));
      result_.ways.push_back(std::move(way));
      return;
    }
    const bool kept = AllFit(Undoing::Keep);
    const bool unmarked = AllFit(Undoing::Unmark);
    if (bothSides) {
      if (kept || unmarked) way.verdict = Rejoining::Verdict::SpacesBothSides;
    } else if (removable) {
      if (kept || AllFit(Undoing::Space)) way.verdict = Rejoining::Verdict::SpacesUncounted;
    } else {
      // Each kind that explains the breaks at any width gives a reading
      // (flowed text that says so has had its soft breaks undone already);
      // one is taken only at a width re-wrapping programs use.
      const auto keeping = [](const WaySeen& s, std::size_t w, bool) { return KeepingAt(s, w); };
      const bool keeps = kept && AtSomeWidth(end, 1, kMostLineBytes, keeping);
      const bool marks = !text_.flowed && unmarked && AtSomeWidth(end, 1, kMostLineBytes, MarkingAt);
      if (keeps) way.readings.push_back(LinesAs(Undoing::Keep));
      if (marks) way.readings.push_back(LinesAs(Undoing::Unmark));
      const bool usual = (keeps && AtSomeWidth(end, kNarrowestWrap, kWidestWrap, keeping)) ||
                         (marks && AtSomeWidth(end, kNarrowestWrap, kWidestWrap, MarkingAt));
      if (!usual) way.readings.clear();
      if (way.readings.empty() && (kept || unmarked)) way.verdict = Rejoining::Verdict::NoWidth;
    }
    if (way.verdict != Rejoining::Verdict::Read || !way.readings.empty()) result_.ways.push_back(std::move(way));
  }

  const WrappedText& text_;
  const ReportLineFits& fits_;
  std::array<Pieces, kReportLineCount> lines_;
  std::size_t steps_ = 0;
  Rejoinings result_;
};

}  // namespace

Rejoinings RejoinBrokenLines(const WrappedText& text, const ReportLineFits& fits) {
  return Rejoiner(text, fits).Run();
}

}  // namespace tyx::inbox
