#include "hosts/web/page_announcer.h"

#include "machine/cp437.h"

namespace tyx::web {

namespace {
// The question answered on three lines, and how many.
constexpr std::string_view kReasonQuestion = "Tell us:";
constexpr int kReasonLines = 3;
}  // namespace

std::string SpokenLine(std::string_view line) {
  std::string_view utf8 = line;
  while (!utf8.empty() && utf8.front() == ' ') utf8.remove_prefix(1);
  // "[A] :  Apply": the letter, then the words after the colon.
  if (utf8.size() >= 3 && utf8[0] == '[' && utf8[2] == ']' && static_cast<unsigned char>(utf8[1]) < 0x80) {
    std::string_view rest = utf8.substr(3);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':')) rest.remove_prefix(1);
    std::string spoken(1, utf8[1]);
    if (!rest.empty()) spoken.append(", ").append(rest);
    return spoken;
  }
  if (utf8.size() == 2 && utf8[0] == '^' && utf8[1] >= '@' && utf8[1] <= '_') return std::string("Control ") + utf8[1];
  return std::string(line);
}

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
      spoken += SpokenLine(Cp437ToUtf8(line));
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

void PageAnnouncer::TypeOutStarted() { page_.Announce(Announcement::Shown, kTypingOut); }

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
