// Two searches. Any bytes as a report file and as mail text: a record read
// exactly writes the very bytes read, and every record is one the report's
// format writes and reads back. And answers made from the input, written
// as a report and as the page's mail text (optionally with its line ends
// changed): read back as they were, or refused, never as other answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "inbox/report_recognition.h"
#include "machine/cp437.h"
#include "questionnaire/report_format.h"

namespace {

using namespace tyx;
using namespace tyx::inbox;

void AnyBytes(std::string_view bytes) {
  const Recognition file = RecogniseReport(bytes);
  if (file.record && !file.recovered && FormatReport(*file.record) != bytes) std::abort();
  const std::uint8_t choice = bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
  TextForm form;
  form.charset = static_cast<TextCharset>(choice % 5);
  form.flowed = choice & 8;
  form.delSp = choice & 16;
  for (const Recognition& recognition : {file, RecoverReportFromText(bytes, form)}) {
    if (recognition.record.has_value() == !recognition.reason.empty()) std::abort();
    if (recognition.record && ReadReport(FormatReport(*recognition.record)).record != recognition.record) std::abort();
  }
}

// The answers: the input cut at each 0xFF, every byte below 32 made a
// space, as the line editor stores them.
ApplicationRecord RecordFrom(std::string_view bytes) {
  ApplicationRecord record;
  AnswerText* answers[] = {&record.handle,  &record.handleAbbreviation, &record.country,  &record.age,
                           &record.sex,     &record.presentAffiliations, &record.pastAffiliations,
                           &record.applyingFor, &record.experienceDuration, &record.reason1, &record.reason2,
                           &record.reason3, &record.contact};
  std::size_t field = 0;
  for (const char c : bytes) {
    if (static_cast<std::uint8_t>(c) == 0xFF) {
      if (++field == std::size(answers)) break;
      continue;
    }
    AnswerText& answer = *answers[field];
    if (answer.size() < 126) answer.push_back(static_cast<std::uint8_t>(c) < 32 ? ' ' : c);
  }
  record.internetAccessKey = bytes.empty() ? 'y' : static_cast<std::uint8_t>(bytes.back());
  return record;
}

void KnownAnswers(std::string_view bytes) {
  const ApplicationRecord record = RecordFrom(bytes);
  const std::string report = FormatReport(record);
  const Recognition exact = RecogniseReport(report);
  if (!exact.record || *exact.record != record || exact.recovered) std::abort();
  std::string text;
  const bool lineFeeds = !bytes.empty() && (bytes[0] & 1);
  for (const std::string& line : ReportLines(record)) {
    text += Cp437ToUtf8(line.substr(0, line.size() - 2)) + (lineFeeds ? "\n" : "\r\n");
  }
  TextForm form;
  form.charset = TextCharset::Utf8;
  const Recognition mail = RecoverReportFromText(text, form);
  if (mail.record && *mail.record != record) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AnyBytes(bytes);
  KnownAnswers(bytes);
  return 0;
}
