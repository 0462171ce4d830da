// Two searches. Any bytes as a report file and as mail text: a record read
// exactly writes the very bytes read, and every record is one the report's
// format writes and reads back. And answers made from the input, written
// as a report and as the page's mail text (optionally with its line ends
// changed, and its lines re-wrapped as a mail program does at a width):
// read back as they were, or refused, never as other answers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "inbox/report_recognition.h"
#include "machine/cp437.h"
#include "questionnaire/report_format.h"
#include "tests/inbox/rewrapping.h"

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
  form.decoded = choice & 32;
  if (choice & 64) form.undecodable = "it could not be decoded";
  for (const Recognition& recognition : {file, RecoverReportFromText(bytes, form)}) {
    if (recognition.record.has_value() == !recognition.reason.empty()) std::abort();
    if (recognition.record && ReadReport(FormatReport(*recognition.record)).record != recognition.record) std::abort();
  }
}

// The answers: the input cut at each 0xFF, every byte below 32 made a
// space, as the line editor stores them.
std::array<AnswerText*, 13> Answers(ApplicationRecord& record) {
  return {&record.handle,  &record.handleAbbreviation, &record.country,  &record.age,
          &record.sex,     &record.presentAffiliations, &record.pastAffiliations,
          &record.applyingFor, &record.experienceDuration, &record.reason1, &record.reason2,
          &record.reason3, &record.contact};
}

ApplicationRecord RecordFrom(std::string_view bytes) {
  ApplicationRecord record;
  const std::array<AnswerText*, 13> answers = Answers(record);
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

// The input's second byte says whether, and how, the text is re-wrapped
// (which program, counting bytes or characters); its third, at what width.
void KnownAnswers(std::string_view bytes) {
  const std::uint8_t how = bytes.size() < 2 ? 0 : static_cast<std::uint8_t>(bytes[1]);
  const bool rewrapped = how & 1;
  const auto wrapper = static_cast<rewrapping::Wrapper>((how >> 1) % 4);
  const bool inBytes = how & 8;
  const std::size_t width = 40 + (bytes.size() < 3 ? 32 : static_cast<std::uint8_t>(bytes[2]) % 61);
  ApplicationRecord record = RecordFrom(bytes);
  // Where textwrap breaks a line at the spaces that end it, they go
  // without a trace: no text can show them.
  if (rewrapped && wrapper == rewrapping::Wrapper::RemovingChunks) {
    for (AnswerText* answer : Answers(record)) {
      while (!answer->empty() && answer->back() == ' ') answer->pop_back();
    }
  }
  const std::string report = FormatReport(record);
  const Recognition exact = RecogniseReport(report);
  if (!exact.record || *exact.record != record || exact.recovered) std::abort();
  const bool lineFeeds = !bytes.empty() && (bytes[0] & 1);
  std::string text;
  for (const std::string& line : ReportLines(record)) {
    const std::string utf8 = Cp437ToUtf8(line.substr(0, line.size() - 2));
    for (const std::string& piece : rewrapped ? rewrapping::Rewrapped(utf8, wrapper, width, true, inBytes)
                                              : std::vector<std::string>{utf8}) {
      text += piece + (lineFeeds ? "\n" : "\r\n");
    }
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
