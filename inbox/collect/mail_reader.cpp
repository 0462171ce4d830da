/*
 * Turns a mail message or an mbox into MailReading values. The public functions start GMime, make
 * a stream over memory or a file, and let ReadOneFrom or ReadMboxFrom parse it; ReadMessage then
 * copies the headers and has PartWalk go through the MIME tree. Leaf decides whether a part is the
 * message's text, a report, a ZIP or just an attachment to list. Parser warnings are gathered
 * first and join the walk's own in the same reading. The stream has to last until the walk is
 * done, because part contents are fetched from it late.
 */
#include "inbox/collect/mail_reader.h"

#include <fcntl.h>
#include <gmime/gmime.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "inbox/collect/declared_charset.h"
#include "inbox/collect/zip_reader.h"
#include "machine/escaped_text.h"

namespace tyx::inbox {

namespace {

constexpr std::size_t kWholeMessageBytes = 1u << 20;

// Called first by each public function, before any other GMime call; call_once makes that harmless
// when it is repeated or comes from several threads.
void StartGMime() {
  static std::once_flag started;
  std::call_once(started, [] { g_mime_init(); });
}

// Lets unique_ptr drop one GObject reference. Use Owned only for objects this code holds a
// reference to: what the GMime getters return is borrowed and stays a plain pointer.
template <typename T>
struct Unref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref<T>>;

// GMime returns null for a header, name or parameter that is absent; here that becomes an empty
// string, since std::string must not be built from null.
std::string Text(const char* text) { return text ? text : ""; }

// What the parser saw wrong, named once each.
struct ParserNotes {
  std::vector<std::string> warnings;
  // Static so that it can serve as a C callback; user is the ParserNotes registered with the
  // options, which must stay alive while the parser runs.
  static void Note(gint64, GMimeParserWarning issue, const char*, gpointer user) {
    auto* notes = static_cast<ParserNotes*>(user);
    const char* what = nullptr;
    switch (issue) {
      case GMIME_WARN_TRUNCATED_MESSAGE:
        what = "the message is cut short";
        break;
      case GMIME_CRIT_NESTING_OVERFLOW:
        what = "its parts are nested deeper than a mail reader follows; the deepest were not read";
        break;
      // These four share one sentence, so a message with several such faults still gets a single
      // warning.
      case GMIME_WARN_MALFORMED_MESSAGE:
      case GMIME_WARN_MALFORMED_MULTIPART:
      case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
      case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
        what = "the message is malformed; what could be read was";
        break;
      default:
        return;
    }
    // Compares the text, not the pointer, so a repeated issue is dropped whichever case produced
    // it.
    for (const std::string& seen : notes->warnings) {
      if (seen == what) return;
    }
    notes->warnings.push_back(what);
  }
};

// A part's content decoded from its transfer encoding, at most `most` bytes
// kept; `size` counts all of it, up to `countUpTo`.
std::string Decoded(GMimePart* part, std::size_t most, std::size_t countUpTo, std::int64_t& size) {
  size = 0;
  std::string bytes;
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return bytes;
  GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
  if (!raw) return bytes;
  // Goes back to the start of the content, so that the same part can be decoded a second time, as
  // Leaf does for a ZIP under another name.
  g_mime_stream_reset(raw);
  Owned<GMimeStream> filtered(g_mime_stream_filter_new(raw));
  const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  // Only these three encodings change the bytes; with any other the stream is read as it stands.
  if (encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
      encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
    Owned<GMimeFilter> decoder(g_mime_filter_basic_new(encoding, FALSE));
    // The stream takes its own reference to the filter, so decoder may release its one at the end
    // of this block.
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), decoder.get());
  }
  char buffer[65536];
  // Counting goes on after `most` bytes are kept, so the size can be told without holding the
  // content. It moves in whole reads and may pass countUpTo: with a limit of 64 MiB and one byte,
  // 1024 full reads give exactly 64 MiB, and one more read shows whether anything follows.
  while (static_cast<std::size_t>(size) < countUpTo) {
    const ssize_t got = g_mime_stream_read(filtered.get(), buffer, sizeof buffer);
    // The end of the content and a read error both stop here; what was decoded before is kept.
    if (got <= 0) break;
    if (bytes.size() < most) bytes.append(buffer, std::min(static_cast<std::size_t>(got), most - bytes.size()));
    size += got;
  }
  return bytes;
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A report attached as text in a declared character set is read both ways:
// its bytes as the program wrote them (a mail program names a set for a file
// it did not change), and as text in that set (one that converted it). One
// reading is taken; two that give other answers are refused.
Recognition AttachedAsText(Recognition asWritten, const std::string& bytes, const std::string& charset) {
  const TextCharset set = CharsetNamed(charset);
  // For these two the text reading can differ from the bytes as written; with any other set a
  // record found as written is taken without a second look.
  const bool otherThanTheReports = set == TextCharset::Utf8 || set == TextCharset::Other;
  if (asWritten.record && (!otherThanTheReports || IsAscii(bytes))) return asWritten;
  const DeclaredText declared = InDeclaredCharset(bytes, charset);
  Recognition asText = RecoverReportFromText(declared.text, declared.form);
  // With no record in either reading the first result is returned, so its reason is the one shown.
  if (!asWritten.record) return asText.record ? asText : asWritten;
  if (!asText.record || *asText.record == *asWritten.record) return asWritten;
  // Reached only when both readings give a record and the records differ. The byte 0xE9, for
  // example, is Θ in code page 437 but é in ISO-8859-1, so a name holding it would come out as two
  // different names.
  Recognition refused;
  refused.damaged = true;
  refused.reason = "it is attached as text in the character set " + QuotedText(charset) +
                   ", and its characters beyond ASCII read as other answers in that set than in code page 437, "
                   "the report's own: it cannot be told which it is";
  return refused;
}

bool IsZipName(std::string_view name) {
  // The length test comes first because size() - 4 would wrap round on a shorter name. Other
  // spellings, such as ".zIp", are left to the subtype and first-bytes checks in Leaf.
  return name.size() >= 4 && (name.substr(name.size() - 4) == ".zip" || name.substr(name.size() - 4) == ".ZIP" ||
                              name.substr(name.size() - 4) == ".Zip");
}

// Walks the MIME tree depth first and writes what it finds into the caller's reading, which must
// outlive it. One object serves one message, since the part count and the overflow mark are not
// reset.
class PartWalk {
 public:
  explicit PartWalk(MailReading& reading) : reading_(reading) {}

  void Walk(GMimeObject* object, int depth) {
    if (!object) return;
    // Containers count as well as leaves: a multipart holding two parts uses three of the 1000.
    // The object after the last allowed one sets overflow_, which ends the loops of the enclosing
    // multiparts too.
    if (++parts_ > kMostMailParts) {
      if (!overflow_) {
        reading_.warnings.push_back("the mail has more than " + std::to_string(kMostMailParts) +
                                    " parts: only the first " + std::to_string(kMostMailParts) + " were looked at");
      }
      overflow_ = true;
      return;
    }
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      const int count = g_mime_multipart_get_count(multipart);
      for (int i = 0; i < count && !overflow_; ++i) Walk(g_mime_multipart_get_part(multipart, i), depth + 1);
      return;
    }
    // A forwarded message is searched like the outer one, but its own sender, subject and date are
    // not taken.
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (inner) Walk(g_mime_message_get_mime_part(inner), depth + 1);
      return;
    }
    if (GMIME_IS_PART(object)) Leaf(GMIME_PART(object));
  }

 private:
  void Leaf(GMimePart* part) {
    GMimeObject* object = GMIME_OBJECT(part);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const std::string mediaType = Text(type ? g_mime_content_type_get_media_type(type) : nullptr);
    const std::string subtype = Text(type ? g_mime_content_type_get_media_subtype(type) : nullptr);
    const std::string filename = Text(g_mime_part_get_filename(part));
    // A file name alone makes a part an attachment, even when the mail marks it as inline.
    const bool attachment = g_mime_part_is_attachment(part) || !filename.empty();
    const bool isText = g_ascii_strcasecmp(mediaType.c_str(), "text") == 0;
    const std::string charset = Text(g_mime_object_get_content_type_parameter(object, "charset"));

    if (!attachment && isText && g_ascii_strcasecmp(subtype.c_str(), "plain") == 0) {
      std::int64_t size = 0;
      DeclaredText declared = InDeclaredCharset(Decoded(part, kMostTextBytes, kMostTextBytes, size), charset);
      TextForm& form = declared.form;
      form.flowed = g_ascii_strcasecmp(Text(g_mime_object_get_content_type_parameter(object, "format")).c_str(),
                                       "flowed") == 0;
      form.delSp = g_ascii_strcasecmp(Text(g_mime_object_get_content_type_parameter(object, "delsp")).c_str(),
                                      "yes") == 0;
      Recognition recognition = RecoverReportFromText(declared.text, form);
      // Ordinary text holds no report, so nothing is noted for it unless a record or a damaged one
      // turned up. An attachment with the report's name is noted below in any case.
      if (recognition.record || recognition.damaged) reading_.findings.push_back({"text", std::move(recognition)});
      return;
    }
    if (!attachment) return;  // an HTML text beside the plain one, an inline picture
    const std::string name = filename.empty() ? "(" + mediaType + "/" + subtype + ")" : filename;
    std::int64_t size = 0;
    bool zip = IsZipName(filename) || g_ascii_strcasecmp(subtype.c_str(), "zip") == 0 ||
                     g_ascii_strcasecmp(subtype.c_str(), "x-zip-compressed") == 0;
    const bool report = IsReportName(filename);
    // A ZIP is kept up to the attachment limit. A report gets one byte beyond its limit, so that
    // one too long can be told from one that just fits. Anything else needs only the four bytes of
    // the ZIP signature tested below.
    const std::size_t keep = zip ? kMostAttachmentBytes : report ? kMostReportBytes + 1 : 4;
    std::string bytes = Decoded(part, keep, kMostAttachmentBytes + 1, size);
    // A ZIP under another name is known by its first bytes.
    if (!zip && !report && bytes.rfind("PK\x03\x04", 0) == 0) {
      zip = true;
      // The first pass kept four bytes, so the content is decoded again from its start, and size
      // is counted anew.
      bytes = Decoded(part, kMostAttachmentBytes, kMostAttachmentBytes + 1, size);
    }
    // Only a warning: a ZIP beyond the limit is still tried with the bytes that were kept.
    if (static_cast<std::size_t>(size) > kMostAttachmentBytes) {
      reading_.warnings.push_back("the attachment " + QuotedText(name) + " is larger than " +
                                  std::to_string(kMostAttachmentBytes >> 20) + " MiB: it was not read to its end");
    }
    // For an attachment over the limit this size is where counting stopped, not its full length.
    reading_.attachments.push_back({name, size});
    // The report's name is tested before zip, so a part that meets both tests is read as a report.
    if (report) {
      Recognition recognition = RecogniseReport(bytes);
      // Only a text type gets the second reading; a report sent as binary is taken by its bytes
      // alone.
      if (isText) recognition = AttachedAsText(std::move(recognition), bytes, charset);
      reading_.findings.push_back({"attachment " + name, std::move(recognition)});
    } else if (zip) {
      ZipReading archive = ReadZip(bytes);
      for (ZipReport& found : archive.reports) {
        reading_.findings.push_back({"attachment " + name + ", entry " + found.entry, std::move(found.recognition)});
      }
      for (std::string& warning : archive.warnings) reading_.warnings.push_back(name + ": " + warning);
      // Goes to the warnings because MailReading::problem is kept for a message that cannot be
      // read at all; reports found before the archive broke off stay in the findings.
      if (!archive.problem.empty()) reading_.warnings.push_back(name + ": " + archive.problem);
    }
  }

  MailReading& reading_;
  std::size_t parts_ = 0;
  bool overflow_ = false;
};

MailReading ReadMessage(GMimeMessage* message, std::vector<std::string> warnings) {
  MailReading reading;
  reading.warnings = std::move(warnings);
  reading.messageId = Text(g_mime_message_get_message_id(message));
  reading.subject = Text(g_mime_message_get_subject(message));
  if (InternetAddressList* from = g_mime_message_get_from(message)) {
    // Unlike the borrowed list, this string belongs to the caller and has to go back through
    // g_free.
    char* text = internet_address_list_to_string(from, nullptr, FALSE);
    reading.from = Text(text);
    g_free(text);
  }
  // Without a date that can be read, reading.date keeps its 0.
  if (GDateTime* date = g_mime_message_get_date(message)) reading.date = g_date_time_to_unix(date);
  PartWalk(reading).Walk(g_mime_message_get_mime_part(message), 0);
  return reading;
}

Owned<GMimeParser> ParserOn(GMimeStream* stream, GMimeFormat format) {
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
  g_mime_parser_set_format(parser.get(), format);
  // A persistent stream lets GMime keep the parts as ranges of the stream instead of copying their
  // content. That holds memory down for a large file, but the stream must stay open and unchanged
  // until Decoded has run.
  g_mime_parser_set_persist_stream(parser.get(), TRUE);
  return parser;
}

MailReading ReadOneFrom(GMimeStream* stream) {
  ParserNotes notes;
  GMimeParserOptions* parserOptions = g_mime_parser_options_new();
  // The options hold a pointer to the local notes, so they are freed before this function returns,
  // and the warnings are moved out only after parsing.
  g_mime_parser_options_set_warning_callback(parserOptions, &ParserNotes::Note, &notes);
  Owned<GMimeParser> parser = ParserOn(stream, GMIME_FORMAT_MESSAGE);
  Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), parserOptions));
  g_mime_parser_options_free(parserOptions);
  if (!message) {
    MailReading reading;
    reading.problem = "it is not a mail message that can be read";
    return reading;
  }
  return ReadMessage(message.get(), std::move(notes.warnings));
}

std::string ReadMboxFrom(GMimeStream* stream, const EachMail& each) {
  char start[5] = {};
  // A file shorter than five bytes fails here too. The check uses up the first bytes, so the reset
  // below must come before the parser starts, or it would miss the first "From " line.
  if (g_mime_stream_read(stream, start, sizeof start) != 5 || std::memcmp(start, "From ", 5) != 0) {
    return "it is not an mbox: it does not begin with a \"From \" line";
  }
  g_mime_stream_reset(stream);
  Owned<GMimeParser> parser = ParserOn(stream, GMIME_FORMAT_MBOX);
  while (!g_mime_parser_eos(parser.get())) {
    // Fresh for each message, so a warning is not carried over to the next.
    ParserNotes notes;
    GMimeParserOptions* options = g_mime_parser_options_new();
    g_mime_parser_options_set_warning_callback(options, &ParserNotes::Note, &notes);
    Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    g_mime_parser_options_free(options);
    // A null message at the end of the stream is the normal finish and returns empty. Anywhere
    // else it is damage, and the messages already given to the callback stay delivered.
    if (!message) {
      if (g_mime_parser_eos(parser.get())) break;
      return "the mbox is damaged after " + std::to_string(g_mime_parser_tell(parser.get())) +
             " bytes: the messages after that were not read";
    }
    each(ReadMessage(message.get(), std::move(notes.warnings)));
  }
  return {};
}

// A file as a GMime stream, read where needed, never written.
Owned<GMimeStream> FileStream(const std::string& path, std::string& problem) {
  // O_NOFOLLOW makes the open fail when the last step of the path is a symbolic link; O_CLOEXEC
  // keeps the descriptor out of programs started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    problem = std::string("it cannot be read: ") + std::strerror(errno);
    return Owned<GMimeStream>(nullptr);
  }
  // The stream takes over the descriptor and closes it when its last reference goes.
  return Owned<GMimeStream>(g_mime_stream_fs_new(fd));
}

}  // namespace

MailReading ReadMailMessage(std::string_view bytes) {
  StartGMime();
  Owned<GMimeStream> stream(
      g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  return ReadOneFrom(stream.get());
}

MailReading ReadMailFile(const std::string& path) {
  StartGMime();
  MailReading failed;
  Owned<GMimeStream> stream = FileStream(path, failed.problem);
  if (!stream) return failed;
  // A message of ordinary size is read whole and parsed in memory; a larger
  // one from the file as the parser needs it.
  const gint64 size = g_mime_stream_length(stream.get());
  // An unknown length is negative and takes the streaming way below; exactly 1 MiB is still read
  // whole.
  if (size >= 0 && size <= static_cast<gint64>(kWholeMessageBytes)) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    // A read may return less than asked, so it is repeated until the buffer is full or the file
    // ends. The resize then cuts off zero bytes that were never filled, as when the file shrank
    // meanwhile.
    while (got < bytes.size()) {
      const ssize_t n = g_mime_stream_read(stream.get(), bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return ReadMailMessage(bytes);
  }
  return ReadOneFrom(stream.get());
}

std::string ReadMbox(std::string_view bytes, const EachMail& each) {
  StartGMime();
  Owned<GMimeStream> stream(
      g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  return ReadMboxFrom(stream.get(), each);
}

std::string ReadMboxFile(const std::string& path, const EachMail& each) {
  StartGMime();
  std::string problem;
  Owned<GMimeStream> stream = FileStream(path, problem);
  if (!stream) return problem;
  return ReadMboxFrom(stream.get(), each);
}

}  // namespace tyx::inbox
