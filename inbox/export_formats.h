#pragma once
// The inbox taken elsewhere: RFC 4180 CSV in UTF-8, one row per
// application, safe to open in a spreadsheet; and JSON Lines, one object
// per application with its votes, notes and sources. Answers come out as
// the characters the program's screen shows for their code page 437 bytes,
// so no answer can put a control character or a line break into a file.
#include <string>

#include "inbox/applications.h"

namespace tyx::inbox {

// The header row, CR LF ended: id, received, status, yes, no and the 14
// answers by their field names.
std::string CsvHeader();

// One application's row, CR LF ended. A cell that a spreadsheet would take
// for a formula (beginning with =, +, -, @, a tab or a CR) starts with an
// apostrophe instead, which makes it text.
std::string CsvRow(const ApplicationSummary& application);

// One application as a JSON object on one line, LF ended.
std::string JsonLine(const ApplicationDetail& application);

}  // namespace tyx::inbox
