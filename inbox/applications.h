#pragma once
// What the inbox knows of each application, as its screens, commands and
// exports read it. Answers are code page 437 bytes as the program stored
// them; members' names, notes and source locations are UTF-8 text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inbox/application_status.h"
#include "questionnaire/application_record.h"

namespace tyx::inbox {

// Times are seconds since 1970-01-01 UTC.
using UnixSeconds = std::int64_t;

struct ApplicationSummary {
  std::int64_t id = 0;
  UnixSeconds received = 0;  // the time of its earliest source
  ApplicationStatus status = ApplicationStatus::New;
  ApplicationRecord record;
  int yes = 0;
  int no = 0;
  std::optional<bool> ownVote;  // the member's own vote: true for yes
  bool recovered = false;       // every source of it was recovered from text
  bool operator==(const ApplicationSummary&) const = default;
};

struct ContainedEntry {
  std::string name;  // as the archive or mail names it (outside input)
  std::int64_t size = 0;
  bool operator==(const ContainedEntry&) const = default;
};

// Where an application was found.
struct SourceEntry {
  std::string kind;    // "file", "zip", "maildir", "mbox", "mail"
  std::string path;    // the file or folder
  std::string inside;  // the entry or message in it, or empty
  bool recovered = false;
  std::string undone;    // what recovering it undid
  UnixSeconds time = 0;  // the source's own time (file, entry, mail date)
  std::vector<ContainedEntry> contents;  // the other entries of its archive or mail
  bool operator==(const SourceEntry&) const = default;
};

struct VoteEntry {
  std::string member;
  bool yes = false;
  UnixSeconds at = 0;
  bool operator==(const VoteEntry&) const = default;
};

struct NoteEntry {
  std::string member;
  std::string text;
  UnixSeconds at = 0;
  bool operator==(const NoteEntry&) const = default;
};

// Every change: who, what, from, to, when.
struct ChangeEntry {
  std::string member;
  std::string what;  // "collected", "status", "vote", "note", "thresholds"
  std::string from;
  std::string to;
  UnixSeconds at = 0;
  bool operator==(const ChangeEntry&) const = default;
};

struct ApplicationDetail {
  ApplicationSummary summary;
  std::vector<SourceEntry> sources;
  std::vector<VoteEntry> votes;
  std::vector<NoteEntry> notes;
  std::vector<ChangeEntry> changes;
  bool operator==(const ApplicationDetail&) const = default;
};

// What a collect found that is not an application, and why.
struct OtherEntry {
  std::string kind;
  std::string path;
  std::string inside;
  std::string reason;
  UnixSeconds seen = 0;
  bool operator==(const OtherEntry&) const = default;
};

}  // namespace tyx::inbox
