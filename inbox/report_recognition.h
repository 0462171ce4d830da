#pragma once
// Whether bytes hold an application's report, and its answers if they do.
// A report file is read exactly as the program writes it
// (questionnaire/report_format.h). Text that a mail program or a copying
// tool changed is recovered only where the change can be undone without
// guessing, and is marked as recovered. Everything else is refused with the
// reason: nothing is ever read into answers the applicant did not give.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "questionnaire/application_record.h"

namespace tyx::inbox {

// The character set a text says it is in (a mail part's charset).
enum class TextCharset {
  Undeclared,  // nothing said: beyond ASCII, code page 437 unless the bytes could be UTF-8 too
  Ascii,       // us-ascii
  Utf8,        // the report's characters as their Unicode pictures
  Cp437,       // ibm437, cp437: the report's own bytes
  Other,       // any other set: read once decoded into UTF-8 (TextForm::decoded), else only its ASCII
};

// A charset name, in any letter case.
TextCharset CharsetNamed(std::string_view name);

struct TextForm {
  TextCharset charset = TextCharset::Undeclared;
  bool flowed = false;  // format=flowed: a line that ends in a space goes on in the next
  bool delSp = false;   // delsp=yes: that space is not the text's own
  // Text that came in another character set and was decoded into UTF-8
  // (`charset` is then Utf8); what it undid is marked "character set".
  bool decoded = false;
  // Why a text in another set (TextCharset::Other) could not be decoded;
  // its characters beyond ASCII are refused with this reason.
  std::string undecodable;
};

struct Recognition {
  std::optional<ApplicationRecord> record;
  // Read back from text whose bytes were changed or that came in a mail's
  // text; `undone` names what was undone ("line ends", "re-wrapped lines",
  // "UTF-8", "character set"), empty when nothing needed undoing.
  bool recovered = false;
  std::string undone;
  // Not a report: why, in plain words. `damaged` when its fixed lines show
  // it was one (cut short, changed); otherwise it is foreign text.
  std::string reason;
  bool damaged = false;
};

// More than the longest report the program writes (every answer 255
// characters long): readers need look no further.
inline constexpr std::size_t kMostReportBytes = 4096;

// The bytes of a file, or of a file attached to a mail or kept in an archive:
// the report exactly, or the report whose line ends a tool changed.
Recognition RecogniseReport(std::string_view bytes);

// A mail's text, in which the report may stand among other lines. Lines a
// mail program broke are joined back where only one way of joining them
// reads as a report (inbox/rejoined_lines.h).
Recognition RecoverReportFromText(std::string_view text, const TextForm& form);

}  // namespace tyx::inbox
