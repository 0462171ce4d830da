/*
 * Builds what the inbox tests collect, on disk or as strings. A test takes an empty folder from
 * FreshFolder, fills in an Applicant, and puts the report into a file, a ZIP member or a mail.
 * Message joins a quoted-printable text with Base64 attachments using CR LF line ends, and Unix
 * turns the result into the form a mail folder stores. The two writers create parent folders
 * themselves, so deep paths can be written at once.
 */
#pragma once
// What the inbox's tests collect, made here: ZIP archives written with
// libarchive (members of any size streamed, so a 1 GB member costs a
// megabyte of disk), mail messages as a mail program sends them, reports,
// and the page's mail text.
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "questionnaire/application_record.h"
#include "questionnaire/report_format.h"

namespace tyx::inbox::fixtures {

namespace fs = std::filesystem;

// The process id keeps test programs running side by side apart; the removal clears what an
// earlier run with the same id may have left.
inline fs::path FreshFolder(const std::string& name) {
  const fs::path path = fs::temp_directory_path() / ("tyx-inbox-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// A file that cannot be opened gives an empty string, not an exception.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes can be read back as soon
  // as this returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A complete record whose second reason stays empty. The handle also goes into the contact, and
// the abbreviation is its first two characters: "Zark" gives "Za".
inline ApplicationRecord Applicant(const std::string& handle) {
  ApplicationRecord r;
  r.handle = handle;
  r.handleAbbreviation = handle.substr(0, 2);
  r.country = "Sweden";
  r.age = "17";
  r.sex = "m";
  r.presentAffiliations = "none";
  r.pastAffiliations = "Fairlight";
  r.applyingFor = "coding";
  r.experienceDuration = "3 years";
  r.reason1 = "fun";
  r.reason3 = "\x82t\x82";  // "été" in code page 437
  r.internetAccessKey = 'y';
  r.contact = handle + "@example.org";
  return r;
}

// A member of an archive: its bytes, or `zeros` bytes of nothing.
struct Member {
  std::string name;
  std::string bytes;
  // From 0 up this overrides `bytes`; the default -1 means that `bytes` is used.
  std::int64_t zeros = -1;
};

inline void WriteZip(const fs::path& path, const std::vector<Member>& members) {
  fs::create_directories(path.parent_path());
  archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  archive_write_set_options(writer, "zip:compression=deflate,zip:compression-level=1");
  if (archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(writer));
  }
  // One block of 1 MiB serves for zeros of any length, so a huge member never sits in memory.
  const std::string chunk(1 << 20, '\0');
  for (const Member& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, 1'700'000'000, 0);
    // The header carries the size, so it has to be known before the data is written.
    const std::int64_t size = member.zeros >= 0 ? member.zeros : static_cast<std::int64_t>(member.bytes.size());
    archive_entry_set_size(entry, size);
    archive_write_header(writer, entry);
    if (member.zeros >= 0) {
      for (std::int64_t left = size; left > 0;) {
        // The last piece may be shorter: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
        const std::size_t now = static_cast<std::size_t>(std::min<std::int64_t>(left, chunk.size()));
        archive_write_data(writer, chunk.data(), now);
        left -= static_cast<std::int64_t>(now);
      }
    } else {
      archive_write_data(writer, member.bytes.data(), member.bytes.size());
    }
    archive_entry_free(entry);
  }
  // Closing writes the ZIP's central directory, so it has to follow the last member.
  archive_write_close(writer);
  archive_write_free(writer);
}

// Three bytes become four digits, and a short last group is padded: "MZ" is 4D 5A, which gives
// "TVo=".
inline std::string Base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast keeps a byte from 0x80 up from being sign-extended over the other bits.
    std::uint32_t value = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kDigits[(value >> 18) & 63];
    out += kDigits[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
    // Nineteen groups of four fill a line of 76 characters, that is 57 bytes.
    if ((column += 4) >= 76) {
      out += "\r\n";
      column = 0;
    }
  }
  return out + "\r\n";
}

// The page's "E-mail it" text: the report in UTF-8, its CR LF kept.
inline std::string PageMailText(const ApplicationRecord& record) {
  std::string text;
  // The CR LF is cut off before the conversion and put back after it, so the line end is never
  // converted as characters.
  for (const std::string& line : ReportLines(record)) text += Cp437ToUtf8(line.substr(0, line.size() - 2)) + "\r\n";
  return text;
}

struct Attachment {
  std::string name;
  std::string type;  // "application/octet-stream"
  std::string bytes;
};

// A message as a mail program sends it: a plain text (in quoted-printable
// when it is not ASCII) and the attachments in base64.
inline std::string Message(const std::string& id, const std::string& text, const std::vector<Attachment>& attachments,
                           const std::string& textType = "text/plain; charset=utf-8") {
  std::string message = "From: Zark <zark@example.org>\r\nTo: hexfern@tyx.example\r\nSubject: apply.nfo\r\n"
                        "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\nMessage-ID: <" + id + ">\r\nMIME-Version: 1.0\r\n";
  // Used for both shapes of message: as the whole body, or as the first part of a multipart one.
  const auto textPart = [&] {
    std::string part = "Content-Type: " + textType + "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      // A line break in the text stays a real one and restarts the column; the extra step skips
      // its LF.
      if (text.compare(i, 2, "\r\n") == 0) {
        part += "\r\n";
        column = 0;
        ++i;
        continue;
      }
      std::string piece;
      // A space before a line break or at the very end is encoded because mail transport may strip
      // it. An "é" in UTF-8 becomes "=C3=A9".
      if (byte == '=' || byte >= 0x80 || (byte == ' ' && (i + 1 == text.size() || text[i + 1] == '\r'))) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "=%02X", byte);
        piece = hex;
      } else {
        piece = std::string(1, static_cast<char>(byte));
      }
      // With the "=" of the soft break a line reaches 76 characters at most, and an "=XX" is moved
      // whole to the next line, never split.
      if (column + piece.size() > 75) {
        part += "=\r\n";
        column = 0;
      }
      part += piece;
      column += piece.size();
    }
    return part + "\r\n";
  };
  if (attachments.empty()) return message + textPart();
  // The boundary cannot occur inside a part: quoted-printable writes each "=" of the text as
  // "=3D", and base64 has no "-".
  message += "Content-Type: multipart/mixed; boundary=\"=-=boundary=-=\"\r\n\r\n--=-=boundary=-=\r\n" + textPart();
  for (const Attachment& attachment : attachments) {
    message += "--=-=boundary=-=\r\nContent-Type: " + attachment.type + "; name=\"" + attachment.name +
               "\"\r\nContent-Disposition: attachment; filename=\"" + attachment.name +
               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(attachment.bytes);
  }
  return message + "--=-=boundary=-=--\r\n";
}

// A message as a Maildir keeps it: LF line ends.
inline std::string Unix(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only when an LF follows; the LF is copied on the next round, and a lone CR stays.
    if (text.compare(i, 2, "\r\n") == 0) continue;
    out += text[i];
  }
  return out;
}

}  // namespace tyx::inbox::fixtures
