// Reports in mail: attached in any transfer encoding, in an attached ZIP,
// forwarded inside another message, or pasted into the text (recovered and
// marked); mail with too many parts and broken mboxes are bounded and named.
#include "inbox/collect/mail_reader.h"

#include <gtest/gtest.h>

#include "tests/inbox/fixtures.h"

namespace tyx::inbox {
namespace {

using namespace fixtures;

// Builds mails in memory, gives them to the mail reader and compares the report it finds with this
// one applicant, which the tests share and never change. ReadMailMessage() takes one mail and
// returns its findings, attachments and warnings. ReadMbox() hands over each message through a
// callback and returns the problem as text, empty when there is none. The tests look at the record
// itself, and also at where it was found, whether it is marked as recovered and what reason a
// refusal gives.
const ApplicationRecord kZark = Applicant("Zark");

TEST(MailReader, AnAttachedReportIsReadExactlyWhateverItsTransferEncoding) {
  const std::string report = FormatReport(kZark);
  const std::string base64 = Message("1@example.org", "Hi, my application.\r\n",
                                     {{"apply.nfo", "application/octet-stream", report}});
  // Written by hand to have a part in quoted-printable, with its own character set and a file name
  // in capitals.
  std::string quoted = "From: z@example.org\r\nSubject: app\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
                       "--b\r\nContent-Type: text/plain; charset=ibm437\r\nContent-Disposition: attachment; "
                       "filename=APPLY.NFO\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  for (const char c : report) {
    char hex[4];
    // Three characters and the closing NUL just fill the buffer. Without the cast a byte such as
    // 0x82 could be negative and print as FFFFFF82, cut to "=FF". CR and LF are written as =0D and
    // =0A, so they count as data and not as line breaks of the mail.
    std::snprintf(hex, sizeof hex, "=%02X", static_cast<unsigned char>(c));
    quoted += hex;
  }
  // In MIME the line break before a boundary belongs to the boundary, so the decoded part is still
  // exactly as long as the report.
  quoted += "\r\n--b--\r\n";
  for (const std::string& mail : {base64, Unix(base64), quoted}) {
    const MailReading reading = ReadMailMessage(mail);
    ASSERT_EQ(reading.findings.size(), 1u) << reading.problem;
    ASSERT_TRUE(reading.findings[0].recognition.record) << reading.findings[0].recognition.reason;
    EXPECT_EQ(*reading.findings[0].recognition.record, kZark);
    EXPECT_FALSE(reading.findings[0].recognition.recovered);
    ASSERT_EQ(reading.attachments.size(), 1u);
    // The size is that of the decoded bytes, the same for each encoding.
    EXPECT_EQ(reading.attachments[0].size, static_cast<std::int64_t>(report.size()));
  }
  const MailReading reading = ReadMailMessage(base64);
  EXPECT_EQ(reading.messageId, "1@example.org");
  EXPECT_EQ(reading.subject, "apply.nfo");
  EXPECT_EQ(reading.date, 1'700'000'000);
  EXPECT_EQ(reading.findings[0].where, "attachment apply.nfo");
}

TEST(MailReader, TheReportInTheTextIsRecoveredAndMarked) {
  // The greeting and the name around the report are the mail's own lines, which the reader has to
  // leave out.
  const std::string mail = Message("2@example.org", "Hello TyX,\r\n\r\n" + PageMailText(kZark) + "\r\nZark\r\n", {});
  for (const std::string& stored : {mail, Unix(mail)}) {
    const MailReading reading = ReadMailMessage(stored);
    ASSERT_EQ(reading.findings.size(), 1u);
    EXPECT_EQ(reading.findings[0].where, "text");
    ASSERT_TRUE(reading.findings[0].recognition.record) << reading.findings[0].recognition.reason;
    EXPECT_EQ(*reading.findings[0].recognition.record, kZark);
    // Unlike an attached file, a pasted report is marked even when every answer came back.
    EXPECT_TRUE(reading.findings[0].recognition.recovered);
  }
}

// A text in another character set is read as that set has it, and then as
// code page 437; what neither has is refused, named.
TEST(MailReader, ATextInAnotherCharacterSetIsDecodedByIt) {
  std::string latin = FormatReport(kZark);  // "été" in ISO-8859-1 and windows-1252 alike
  // Three bytes replace three, so the report keeps its length and only the letters change their
  // code.
  latin.replace(latin.find("\x82t\x82"), 3, "\xE9t\xE9");
  std::string undefined = latin;
  // Only the first é is changed, to 0x81, a byte that windows-1252 leaves undefined.
  undefined.replace(undefined.find("\xE9t"), 1, "\x81");
  // The third case sends the report's own bytes labelled ISO-8859-1. There 0x82 is the control
  // character U+0082, C2 82 in UTF-8, which code page 437 lacks. The line and byte numbers in the
  // reasons follow from the report's wording, so they move when the fixture or the format changes.
  struct Case {
    const char* type;
    std::string text;
    std::string reasonHas;  // empty: read as typed
  } cases[] = {
      {"text/plain; charset=iso-8859-1", latin, ""},
      {"text/plain; charset=\"Windows-1252\"; format=flowed", Unix(latin), ""},
      {"text/plain; charset=iso-8859-1", FormatReport(kZark),
       "line 16 holds the character U+0082 (\"\\xc2\\x82\"), which code page 437 does not have"},
      {"text/plain; charset=windows-1252", undefined, "byte 399 (0x81) is not a character of that set"},
      {"text/plain; charset=x-martian", latin, "\"x-martian\", which this system cannot decode"},
  };
  for (const Case& c : cases) {
    const MailReading reading = ReadMailMessage(Message("3@example.org", c.text, {}, c.type));
    ASSERT_EQ(reading.findings.size(), 1u) << c.type;
    const Recognition& found = reading.findings[0].recognition;
    if (c.reasonHas.empty()) {
      ASSERT_TRUE(found.record) << c.type << ": " << found.reason;
      EXPECT_EQ(*found.record, kZark);
      // The answers alone are not enough: the applicant's report must also say that its character
      // set was undone.
      EXPECT_NE(found.undone.find("character set"), std::string::npos) << found.undone;
    } else {
      EXPECT_FALSE(found.record) << c.type;
      EXPECT_NE(found.reason.find(c.reasonHas), std::string::npos) << c.type << ": " << found.reason;
    }
  }
}

TEST(MailReader, AReportInAnAttachedZipOrAForwardedMessageIsFound) {
  const fs::path folder = FreshFolder("mail-zip");
  // The second entry is no report, so the single finding below also shows that it adds none.
  WriteZip(folder / "zk.zip", {{"zk/apply.nfo", FormatReport(kZark)}, {"zk/intro.exe", std::string(3000, 'i')}});
  const std::string zip = ReadFile(folder / "zk.zip");
  // The ZIP is needed only as bytes. Removing the folder before the first check leaves nothing
  // behind if one fails.
  fs::remove_all(folder);
  const MailReading zipped = ReadMailMessage(Message("4@x", "see attached\r\n", {{"zk-app.zip", "application/zip", zip}}));
  ASSERT_EQ(zipped.findings.size(), 1u);
  EXPECT_EQ(zipped.findings[0].where, "attachment zk-app.zip, entry zk/apply.nfo");
  EXPECT_TRUE(zipped.findings[0].recognition.record);

  const std::string inner = Message("5@x", "inner\r\n", {{"apply.nfo", "application/octet-stream", FormatReport(kZark)}});
  // The blank line after message/rfc822 ends the headers of that part, so the inner mail's own
  // headers begin its body.
  const std::string forwarded = "From: hexfern@tyx.example\r\nSubject: Fwd: app\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: multipart/mixed; boundary=f\r\n\r\n--f\r\nContent-Type: text/plain\r\n\r\n"
                                "fyi\r\n--f\r\nContent-Type: message/rfc822\r\n\r\n" + inner + "\r\n--f--\r\n";
  const MailReading reading = ReadMailMessage(forwarded);
  ASSERT_EQ(reading.findings.size(), 1u);
  EXPECT_TRUE(reading.findings[0].recognition.record);
}

TEST(MailReader, AMailWithTenThousandPartsIsBoundedAndSaysSo) {
  std::string mail = "From: x@example.org\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=p\r\n\r\n";
  // These fill the mail far past the bound of 1000 parts before the report comes, as part 10001.
  for (int i = 0; i < 10000; ++i) {
    mail += "--p\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=f" +
            std::to_string(i) + "\r\n\r\nx\r\n";
  }
  mail += "--p\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=apply.nfo\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n" + Base64(FormatReport(kZark)) + "--p--\r\n";
  const MailReading reading = ReadMailMessage(mail);
  EXPECT_LT(reading.attachments.size(), kMostMailParts);
  // Stops here if there is no warning, since the next line reads the first one.
  ASSERT_FALSE(reading.warnings.empty());
  EXPECT_NE(reading.warnings[0].find("more than 1000 parts"), std::string::npos) << reading.warnings[0];
  EXPECT_TRUE(reading.findings.empty());  // the report was past the bound: not read, and said
}

TEST(MailReader, AnMboxIsReadMessageByMessageAndABrokenOneIsNamed) {
  const std::string withReport = Message("6@x", "hi\r\n", {{"apply.nfo", "application/octet-stream", FormatReport(kZark)}});
  const std::string plain = Message("7@x", "just saying hello\r\n", {});
  // In an mbox a line that begins with "From " starts a message, and a blank line goes before the
  // next one.
  const std::string mbox = "From zark@example.org Tue Nov 14 22:13:20 2023\n" + Unix(plain) +
                           "\nFrom zark@example.org Tue Nov 14 22:14:20 2023\n" + Unix(withReport) + "\n";
  std::vector<MailReading> messages;
  EXPECT_EQ(ReadMbox(mbox, [&](MailReading&& mail) { messages.push_back(std::move(mail)); }), "");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].findings.empty());
  ASSERT_EQ(messages[1].findings.size(), 1u);
  EXPECT_EQ(messages[1].messageId, "6@x");

  std::size_t count = 0;
  const std::string notMbox = ReadMbox("Hello, this is a letter.\n", [&](MailReading&&) { ++count; });
  EXPECT_NE(notMbox.find("does not begin with a \"From \" line"), std::string::npos);
  // The refusal comes before any message is handed over.
  EXPECT_EQ(count, 0u);
  // Cut inside the last message: what is there is read, the cut is named.
  messages.clear();
  // The last 200 bytes lie in the second message, so the first is whole and both are still handed
  // over.
  ReadMbox(mbox.substr(0, mbox.size() - 200), [&](MailReading&& mail) { messages.push_back(std::move(mail)); });
  ASSERT_EQ(messages.size(), 2u);
  // A finding is allowed here, but not a record: half a report must not pass for a whole one.
  EXPECT_TRUE(messages[1].findings.empty() || !messages[1].findings[0].recognition.record);
  // The length 8 is given because the text holds a NUL: "From " is five bytes and three follow,
  // but without the length the string would end after the fifth.
  for (const std::string& garbage : {std::string("From \x00\xff\xfe", 8), std::string("From x\n\n--\n\n") +
                                                                            std::string(1000, '\xff')}) {
    // Nothing is compared: the test asks only that the call comes back.
    ReadMbox(garbage, [](MailReading&&) {});  // bounded and quiet: nothing to find
  }
}

}  // namespace
}  // namespace tyx::inbox
