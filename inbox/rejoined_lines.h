#pragma once
// Report lines that a mail program broke into several lines of text, joined
// back. A text line that is not the line the report has next goes on the
// line before it; each way of telling such continuations from the report's
// own lines is one way of joining. For each way, the kinds of re-wrapping
// that could have broken the lines so, each at one width for the whole text,
// say how a break is undone:
//  - a program that keeps the space where it breaks (at the end of the
//    broken line, or at the start of the next when the line is full) and
//    breaks a word longer than the line at the width: joined as it is;
//  - flowed text with DelSp whose header was lost: the space that ends a
//    line broken at the width was added, and is taken away;
//  - a program that removes the spaces where it breaks: one space or ten
//    look the same, so such a way is never read.
// A program that removes one space of several, or drops other characters
// where it breaks, is none of these; no text shows it.
// Recognition (inbox/report_recognition.h) reads every way's readings as a
// report and takes one only when nothing else reads as one.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/report_format.h"

namespace tyx::inbox {

// Re-wrapping programs break lines at 60 to 80 characters.
inline constexpr std::size_t kNarrowestWrap = 60;
inline constexpr std::size_t kWidestWrap = 80;

struct WrappedText {
  std::vector<std::string_view> lines;  // without their ends, unstuffed when flowed
  std::size_t second = 0;               // the first text line of the report's line 2
  std::size_t third = 0;                // the text line after it
  bool flowed = false;                  // format=flowed: a line that ends in a space goes on
  bool delSp = false;                   // and that space is not the text's own
  bool utf8 = false;                    // characters counted in UTF-8, else one a byte
};

// Whether `line`, in the text's characters, can be report line `number`.
using ReportLineFits = std::function<bool(int number, const std::string& line)>;

// The report's lines 3 to 22 at their indexes (lines 1 and 2 left empty).
using RejoinedLines = std::array<std::string, kReportLineCount>;

struct Rejoining {
  enum class Verdict {
    Read,             // `readings` hold what each re-wrapping that explains it undoes
    SpacesUncounted,  // broken where spaces may have been removed
    SpacesBothSides,  // a break with spaces on both sides: kept, moved or added
    NoWidth,          // broken where no re-wrapping at one width breaks
    MailboxFrom,      // a continuation begins ">From ", which a mailbox may have written
  };
  Verdict verdict = Verdict::Read;
  std::vector<RejoinedLines> readings;  // one or two
  int brokenLine = 0;                   // the first line a hard break broke; 0: only flowed's soft breaks
  std::size_t end = 0;                  // the text line after the report
};

struct Rejoinings {
  std::vector<Rejoining> ways;
  bool tooMany = false;  // more ways, or more steps, than are looked at: not all of them seen
};

Rejoinings RejoinBrokenLines(const WrappedText& text, const ReportLineFits& fits);

}  // namespace tyx::inbox
