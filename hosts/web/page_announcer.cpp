#include "hosts/web/page_announcer.h"

#include "machine/cp437.h"

namespace tyx::web {

namespace {
// The question answered on three lines, and how many.
constexpr std::string_view kReasonQuestion = "Tell us:";
constexpr int kReasonLines = 3;
}  // namespace

std::string SpokenText(std::string_view cp437) {
  std::string spoken;
  std::size_t start = 0;
  while (start <= cp437.size()) {
    std::size_t end = cp437.find('\n', start);
    if (end == std::string_view::npos) end = cp437.size();
    std::string_view line = cp437.substr(start, end - start);
    const auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    if (!line.empty()) {
      if (!spoken.empty()) spoken += '\n';
      spoken += Cp437ToUtf8(line);
    }
    start = end + 1;
  }
  return spoken;
}

void PageAnnouncer::TextShown(std::string_view text) {
  std::string spoken = SpokenText(text);
  if (spoken.empty() || spoken == lastShown_) return;
  lastShown_ = spoken;
  page_.Announce(Announcement::Shown, spoken);
  if (spoken.rfind(kReasonQuestion, 0) == 0) {
    reasonLine_ = 1;
    page_.Announce(Announcement::Shown, "line 1 of 3");
  }
}

void PageAnnouncer::AnswerTaken(std::string_view text) {
  // An answer may be the same text as a prompt before it; the next prompt
  // is news all the same.
  lastShown_.clear();
  page_.Announce(Announcement::Answered, Cp437ToUtf8(text));
  if (reasonLine_ > 0 && reasonLine_ < kReasonLines) {
    ++reasonLine_;
    page_.Announce(Announcement::Shown, "line " + std::to_string(reasonLine_) + " of 3");
  } else {
    reasonLine_ = 0;
  }
}

}  // namespace tyx::web
