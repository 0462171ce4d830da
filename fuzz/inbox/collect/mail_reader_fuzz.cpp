// Any bytes read as a mail message and as an mbox: bounded, never a crash;
// every finding is a report or a reason, and the parts looked at stay
// within their bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "inbox/collect/mail_reader.h"

namespace {

void Check(const tyx::inbox::MailReading& mail) {
  if (mail.attachments.size() > tyx::inbox::kMostMailParts) std::abort();
  for (const tyx::inbox::MailFinding& finding : mail.findings) {
    if (finding.recognition.record.has_value() == !finding.recognition.reason.empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(tyx::inbox::ReadMailMessage(bytes));
  tyx::inbox::ReadMbox(bytes, [](tyx::inbox::MailReading&& mail) { Check(mail); });
  return 0;
}
