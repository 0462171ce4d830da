#pragma once
// Reports in mail, read with GMime: a report attached (in any transfer
// encoding), in a ZIP attached, or pasted into the message's text
// (recovered, inbox/report_recognition.h). Every attachment is listed by
// name and size. A message is bounded: its parts are looked at up to a
// number, each attachment decoded up to a size, and what was left out is
// named. Nothing is written anywhere.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "inbox/applications.h"
#include "inbox/report_recognition.h"

namespace tyx::inbox {

inline constexpr std::size_t kMostMailParts = 1000;
inline constexpr std::size_t kMostAttachmentBytes = 64u << 20;  // a ZIP with samples of work
inline constexpr std::size_t kMostTextBytes = 1u << 20;         // a message's own text

// A report, or a damaged one, found in a message.
struct MailFinding {
  std::string where;  // "attachment apply.nfo", "text", "attachment app.zip, entry APPLY.NFO"
  Recognition recognition;
};

struct MailReading {
  std::string messageId;  // without the angle brackets; may be empty
  std::string from;
  std::string subject;
  UnixSeconds date = 0;  // 0 when it has none that can be read
  std::vector<MailFinding> findings;
  std::vector<ContainedEntry> attachments;
  std::vector<std::string> warnings;  // bounds met, damage the parser saw
  std::string problem;                // not a message that can be read: why
};

// One message (a Maildir's file, an .eml file, the fuzz target).
MailReading ReadMailMessage(std::string_view bytes);
MailReading ReadMailFile(const std::string& path);

// An mbox, message by message, in order. Returns why it stopped before the
// end, or empty: a file that does not begin with a "From " line is none.
using EachMail = std::function<void(MailReading&&)>;
std::string ReadMbox(std::string_view bytes, const EachMail& each);
std::string ReadMboxFile(const std::string& path, const EachMail& each);

}  // namespace tyx::inbox
