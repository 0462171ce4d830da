/*
 * Walks a given path down to its files and messages and passes what it finds, as FoundItems, to
 * the sink, whose answer decides which count in tally_ goes up. Collect chooses between Maildir,
 * Folder and File; the first two call themselves for the folders inside them. Items reach the sink
 * through Hand, those from mail by way of HandMail. A source that cannot be read or holds no
 * report is mostly handed on too, with the reason in its recognition, and the collect continues.
 * The tally adds up over successive Collect calls.
 */
#include "inbox/collect/collector.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "inbox/collect/mail_reader.h"
#include "inbox/collect/zip_reader.h"
#include "machine/escaped_text.h"

namespace tyx::inbox {

namespace {

// The root already ends in a slash: "/" and "a" give "/a", not "//a".
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

// The names in a folder, sorted, without "." and "..".
bool Names(const std::string& path, std::vector<std::string>& names, std::string& problem) {
  DIR* folder = opendir(path.c_str());
  if (!folder) {
    problem = std::strerror(errno);
    return false;
  }
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(folder);
  // readdir promises no order; sorting makes repeated collects visit the same names in the same
  // sequence.
  std::sort(names.begin(), names.end());
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  // lstat looks at the link itself, so a symbolic link to a folder does not count as a folder.
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsMaildir(const std::string& path) { return IsFolder(Join(path, "cur")) && IsFolder(Join(path, "new")); }

bool EndsWithAnyCase(std::string_view text, std::string_view suffix) {
  // Without this test a suffix longer than the text would put the start iterator before the text's
  // beginning.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

std::string Where(const std::string& path, const std::string& inside) {
  return QuotedText(path) + (inside.empty() ? "" : " (" + EscapedText(inside) + ")");
}

// Where in a source: the message, and where in it.
std::string Inside(const std::string& message, const std::string& where) {
  if (message.empty()) return where;
  return message + (where.empty() ? "" : ", " + where);
}

std::string NoReportIn(const MailReading& mail) {
  // A reading problem takes precedence over the sender and subject, which only help to recognise a
  // readable mail.
  if (!mail.problem.empty()) return mail.problem;
  std::string reason = "no report in it";
  if (!mail.from.empty() || !mail.subject.empty()) {
    reason += " (from " + QuotedText(mail.from) + ", subject " + QuotedText(mail.subject) + ")";
  }
  return reason;
}

}  // namespace

Collector::Collector(Sink sink, Tell tell) : sink_(std::move(sink)), tell_(std::move(tell)) {}

void Collector::Hand(const FoundItem& item) {
  // The sink runs first, and its answer picks the count. The Item event follows for all outcomes,
  // after the reason when the item is no application, so progress moves once per item.
  switch (sink_(item)) {
    case CollectOutcome::New:
      ++tally_.newApplications;
      break;
    case CollectOutcome::Known:
      ++tally_.known;
      break;
    case CollectOutcome::NotAnApplication:
      ++tally_.others;
      tell_({CollectEvent::Kind::NotAnApplication, Where(item.path, item.inside) + ": " + item.recognition.reason});
      break;
  }
  tell_({CollectEvent::Kind::Item, {}});
}

void Collector::HandMail(const std::string& kind, const std::string& path, const std::string& message,
                         MailReading&& mail, UnixSeconds fileTime) {
  // A date of zero counts as none, and the file's time stands in for it.
  const UnixSeconds time = mail.date ? mail.date : fileTime;
  if (mail.findings.empty()) {
    FoundItem none{kind, path, Inside(message, {}), time, {}, mail.attachments};
    none.recognition.reason = NoReportIn(mail);
    Hand(none);
  }
  for (MailFinding& finding : mail.findings) {
    // The recognition is moved out, as each finding is used once; the attachments are not, because
    // the next finding needs the same list.
    Hand({kind, path, Inside(message, finding.where), time, std::move(finding.recognition), mail.attachments});
  }
}

void Collector::Warn(const std::string& path, const std::string& warning) {
  tell_({CollectEvent::Kind::Warning, QuotedText(path) + ": " + warning});
}

void Collector::Collect(const std::string& given) {
  char resolved[PATH_MAX];
  // Links in the given path itself are resolved here, unlike those met further down. Items
  // therefore carry an absolute path however it was spelled, while the missing list keeps the
  // spelling given.
  if (!realpath(given.c_str(), resolved)) {
    tally_.missing.push_back(given);
    tell_({CollectEvent::Kind::Missing, QuotedText(given) + ": " + std::strerror(errno)});
    return;
  }
  const std::string path = resolved;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    tally_.missing.push_back(given);
    tell_({CollectEvent::Kind::Missing, QuotedText(given) + ": " + std::strerror(errno)});
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    // The test comes before Folder, which would take the messages in "new" and "cur" for ordinary
    // files.
    if (IsMaildir(path)) {
      Maildir(path);
    } else {
      Folder(path);
    }
    return;
  }
  // realpath returns an absolute path, so a slash is there to be found.
  const std::size_t slash = path.rfind('/');
  File(path, path.substr(slash + 1));
}

void Collector::Folder(const std::string& path) {
  std::vector<std::string> names;
  std::string problem;
  if (!Names(path, names, problem)) {
    // An unreadable folder becomes an item of its own, with time zero, and its siblings are still
    // searched.
    FoundItem item{"folder", path, {}, 0, {}, {}};
    item.recognition.reason = "the folder cannot be read: " + problem;
    Hand(item);
    return;
  }
  for (const std::string& name : names) {
    // Only names found inside a folder are tested; a hidden path given to Collect directly is
    // still searched.
    if (name.front() == '.') {
      ++tally_.passedOver;
      continue;
    }
    const std::string child = Join(path, name);
    struct stat status {};
    if (lstat(child.c_str(), &status) != 0) continue;  // gone meanwhile
    if (S_ISDIR(status.st_mode)) {
      if (IsMaildir(child)) {
        Maildir(child);
      } else {
        Folder(child);
      }
    } else if (S_ISREG(status.st_mode)) {
      File(child, name);
    } else {
      FoundItem item{"file", child, {}, 0, {}, {}};
      item.recognition.reason = S_ISLNK(status.st_mode) ? "a symbolic link, which is not followed"
                                                         : "not a plain file (a device, a pipe or a socket)";
      Hand(item);
    }
  }
}

void Collector::Maildir(const std::string& path) {
  // The third Maildir folder, "tmp", is left out because deliveries are still being written there.
  for (const char* part : {"new", "cur"}) {
    const std::string folder = Join(path, part);
    std::vector<std::string> names;
    std::string problem;
    if (!Names(folder, names, problem)) {
      Warn(folder, "cannot be read: " + problem);
      continue;
    }
    for (const std::string& name : names) {
      if (name.front() == '.') {
        ++tally_.passedOver;
        continue;
      }
      const std::string file = Join(folder, name);
      struct stat status {};
      // Anything but a plain file is skipped silently here, whereas Folder hands it on with a
      // reason.
      if (lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
      ++tally_.files;
      // The message's own name, without the flags a mail reader changes.
      const std::string key = name.substr(0, name.find(':'));
      MailReading mail = ReadMailFile(file);
      for (const std::string& warning : mail.warnings) Warn(file, warning);
      // The item names the Maildir and the key, not the file. A message moved from "new/17.a.host"
      // to "cur/17.a.host:2,S" thus stays "message 17.a.host" under the same path.
      HandMail("maildir", path, "message " + key, std::move(mail), status.st_mtime);
    }
  }
  // Maildir++ keeps its folders as hidden Maildirs inside.
  std::vector<std::string> names;
  std::string problem;
  if (!Names(path, names, problem)) return;
  for (const std::string& name : names) {
    const std::string child = Join(path, name);
    // Only hidden names are entered, so an ordinary subfolder of a Maildir is not searched.
    // IsFolder keeps a symbolic link from being followed, which IsMaildir alone would not do for
    // child.
    if (name.size() > 1 && name.front() == '.' && name != ".." && IsFolder(child) && IsMaildir(child)) Maildir(child);
  }
}

void Collector::File(const std::string& path, const std::string& name) {
  ++tally_.files;
  FoundItem item{"file", path, {}, 0, {}, {}};
  // The path may have changed since it was looked up: O_NOFOLLOW refuses a link put in its place,
  // O_NONBLOCK keeps a pipe from blocking the open, and fstat then judges the file actually
  // opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    // The reason is built before close, which could overwrite errno.
    item.recognition.reason = fd < 0 ? std::string("it cannot be read: ") + std::strerror(errno)
                                     : "not a plain file any more";
    if (fd >= 0) ::close(fd);
    Hand(item);
    return;
  }
  item.time = status.st_mtime;
  // A report's length and one byte more tell everything but archives and mailboxes.
  std::string head(kMostReportBytes + 1, '\0');
  std::size_t got = 0;
  // read may return fewer bytes than asked, so it repeats until head is full or the file ends. An
  // interrupted call is tried again; any other error sets the reason, and the part already read is
  // not used.
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) item.recognition.reason = std::string("it cannot be read: ") + std::strerror(errno);
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  head.resize(got);
  if (!item.recognition.reason.empty()) {
    Hand(item);
    return;
  }

  // These are the signatures of a first entry and of an archive with no entries. Content is tested
  // before names, so a ZIP archive called "old.mbox" is still read as an archive.
  if (head.rfind("PK\x03\x04", 0) == 0 || head.rfind("PK\x05\x06", 0) == 0) {
    ZipReading archive = ReadZipFile(path);
    for (const std::string& warning : archive.warnings) Warn(path, warning);
    if (archive.reports.empty()) {
      FoundItem none{"zip", path, {}, item.time, {}, archive.entries};
      none.recognition.reason = archive.problem.empty() ? "no apply.nfo in the archive" : archive.problem;
      Hand(none);
      return;
    }
    // With reports found, the archive's problem is only a warning; without any, it became the
    // item's reason above.
    if (!archive.problem.empty()) Warn(path, archive.problem);
    for (ZipReport& report : archive.reports) {
      Hand({"zip", path, "entry " + report.entry, report.time ? report.time : item.time,
            std::move(report.recognition), archive.entries});
    }
    return;
  }
  // This precedes the .eml test, so a file that starts with "From " is read as an mbox even when
  // its name ends in ".eml".
  if (head.rfind("From ", 0) == 0 || EndsWithAnyCase(name, ".mbox")) {
    std::size_t number = 0;
    const std::string problem = ReadMboxFile(path, [&](MailReading&& mail) {
      // Counts from one and serves as the key where a message has no id: the third such message in
      // the file is "message 3".
      ++number;
      for (const std::string& warning : mail.warnings) Warn(path, "message " + std::to_string(number) + ": " + warning);
      const std::string key = mail.messageId.empty() ? std::to_string(number) : "<" + mail.messageId + ">";
      HandMail("mbox", path, "message " + key, std::move(mail), item.time);
    });
    if (!problem.empty()) {
      // Messages already handed on stay collected, so a later problem is a warning. If none came,
      // the mbox itself is handed on with the problem as its reason.
      if (number == 0) {
        FoundItem none{"mbox", path, {}, item.time, {}, {}};
        none.recognition.reason = problem;
        Hand(none);
      } else {
        Warn(path, problem);
      }
    }
    return;
  }
  if (EndsWithAnyCase(name, ".eml")) {
    MailReading mail = ReadMailFile(path);
    for (const std::string& warning : mail.warnings) Warn(path, warning);
    HandMail("mail", path, {}, std::move(mail), item.time);
    return;
  }
  // A file of exactly kMostReportBytes still goes to RecogniseReport, with head holding all of it;
  // one byte more and only the size is reported.
  if (static_cast<std::size_t>(status.st_size) > kMostReportBytes) {
    item.recognition.reason =
        "it is " + std::to_string(status.st_size) + " bytes long, more than any report";
  } else {
    item.recognition = RecogniseReport(head);
  }
  Hand(item);
}

}  // namespace tyx::inbox
