#pragma once
// The inbox as its screens and commands read and change it: one interface,
// so the screens are tested on a book in memory and run on the database
// (inbox/store/), and both keep the same rules.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "inbox/applications.h"
#include "inbox/decision_rule.h"

namespace tyx::inbox {

// A change the inbox refuses, or a failure of its database; what() says it
// in plain words, with outside text quoted safely.
class InboxError : public std::runtime_error {
 public:
  enum class Kind {
    Refused,   // against the rules: a decided application takes no votes, an empty note
    NotFound,  // no application of that number
    NoInbox,   // no database there yet
    Busy,      // another member held the database for longer than the wait
    ReadOnly,  // the database or its folder cannot be written
    Full,      // the disk is full
    Damaged,   // not an inbox, or one a newer tyx-inbox made
    Failed,    // any other failure of the database or the disk
  };
  InboxError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class InboxBook {
 public:
  virtual ~InboxBook() = default;

  // Every application, with `member`'s own votes marked.
  virtual std::vector<ApplicationSummary> Applications(const std::string& member) = 0;
  // Throws InboxError (NotFound) for an id it does not have.
  virtual ApplicationDetail Application(std::int64_t id, const std::string& member) = 0;

  // Each change is whole or not made at all; each throws InboxError.
  // A vote on a new application opens its voting; a decided one takes none.
  virtual void Vote(std::int64_t id, const std::string& member, bool yes) = 0;
  // A note is one line of UTF-8 text, not empty.
  virtual void AddNote(std::int64_t id, const std::string& member, const std::string& text) = 0;
  virtual void Decide(std::int64_t id, const std::string& member, ApplicationStatus status) = 0;

  virtual Thresholds CurrentThresholds() = 0;
};

}  // namespace tyx::inbox
