/*
 * Writes applications as CSV rows or as one JSON object per line, both in UTF-8. Answers fixes the
 * names and order of the answers for the CSV header, the CSV rows and the JSON, so the columns
 * stay in step when a field is added. Answers then pass through CsvCell or JsonString, which do
 * the escaping. CSV lines end in CR LF, JSON lines in LF alone.
 */
#include "inbox/export_formats.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "inbox/answer_fields.h"
#include "inbox/utc_time.h"
#include "machine/cp437.h"

namespace tyx::inbox {

namespace {

// The answers in the order asked, as UTF-8 text.
std::vector<std::pair<std::string, std::string>> Answers(const ApplicationRecord& record) {
  std::vector<std::pair<std::string, std::string>> answers;
  for (std::size_t i = 0; i < kAnswerFields.size(); ++i) {
    // The access key is a single character and not one of kAnswerFields, so it is slipped in just
    // before the field at index kKeyBefore.
    if (i == kKeyBefore) {
      const char key = static_cast<char>(record.internetAccessKey);
      answers.emplace_back(kKeyField, Cp437ToUtf8(std::string_view(&key, 1)));
    }
    answers.emplace_back(kAnswerFields[i].name, Cp437ToUtf8(record.*kAnswerFields[i].field));
  }
  return answers;
}

std::string CsvCell(std::string text) {
  // A spreadsheet would take a cell with such a first character for a formula; the apostrophe
  // makes it text. So "=1+1" becomes "'=1+1", and an answer like "+49" gets one too.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    text.insert(text.begin(), '\'');
  }
  // Quotes are added only where a comma, quote or line break needs them, and an inner quote is
  // doubled: a "b" becomes "a ""b""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Text that is not valid UTF-8 (a path's bytes) gets U+FFFD in place of
// each byte that is not, so every line stays valid JSON.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < text.size()) {
    // Moves at forward past what it decoded; the loop relies on that to end.
    DecodeUtf8(text, at, cp);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20 || cp == 0x7f || cp == 0x2028 || cp == 0x2029) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
      out += escape;
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out + "\"";
}

template <typename Item, typename Write>
std::string JsonArray(const std::vector<Item>& items, Write write) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + write(items[i]);
  return out + "]";
}

}  // namespace

std::string CsvHeader() {
  std::string header = "id,received,status,yes,no";
  // An empty record serves only to supply the names; its values are not used.
  for (const auto& [name, value] : Answers(ApplicationRecord{})) header += "," + name;
  return header + "\r\n";
}

std::string CsvRow(const ApplicationSummary& application) {
  // These five columns skip CsvCell: they are numbers, a time and a status name, not text an
  // applicant typed.
  std::string row = std::to_string(application.id) + "," + IsoTime(application.received) + "," +
                    std::string(StatusName(application.status)) + "," + std::to_string(application.yes) + "," +
                    std::to_string(application.no);
  for (auto& [name, value] : Answers(application.record)) row += "," + CsvCell(std::move(value));
  return row + "\r\n";
}

std::string JsonLine(const ApplicationDetail& application) {
  const ApplicationSummary& summary = application.summary;
  std::string line = "{\"id\":" + std::to_string(summary.id) + ",\"received\":" +
                     JsonString(IsoTime(summary.received)) + ",\"status\":" +
                     JsonString(StatusName(summary.status)) + ",\"yes\":" + std::to_string(summary.yes) +
                     ",\"no\":" + std::to_string(summary.no) +
                     ",\"recovered\":" + (summary.recovered ? "true" : "false") + ",\"answers\":{";
  bool first = true;
  for (const auto& [name, value] : Answers(summary.record)) {
    // The comma goes before each answer but the first, so none is left hanging before the closing
    // brace.
    line += (first ? "" : ",") + JsonString(name) + ":" + JsonString(value);
    first = false;
  }
  line += "},\"votes\":" + JsonArray(application.votes, [](const VoteEntry& vote) {
    return "{\"member\":" + JsonString(vote.member) + ",\"vote\":" + JsonString(vote.yes ? "yes" : "no") +
           ",\"at\":" + JsonString(IsoTime(vote.at)) + "}";
  });
  line += ",\"notes\":" + JsonArray(application.notes, [](const NoteEntry& note) {
    return "{\"member\":" + JsonString(note.member) + ",\"text\":" + JsonString(note.text) +
           ",\"at\":" + JsonString(IsoTime(note.at)) + "}";
  });
  line += ",\"sources\":" + JsonArray(application.sources, [](const SourceEntry& source) {
    // Only these four fields of a source are exported; its time and the other entries found beside
    // the report are left out.
    return "{\"kind\":" + JsonString(source.kind) + ",\"path\":" + JsonString(source.path) +
           ",\"inside\":" + JsonString(source.inside) +
           ",\"recovered\":" + (source.recovered ? "true" : "false") + "}";
  });
  return line + "}\n";
}

}  // namespace tyx::inbox
