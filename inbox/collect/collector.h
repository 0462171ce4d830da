#pragma once
// One collect: the paths given, searched to any depth, every report found
// handed on (to the database's collection). Folders (the door's per-caller
// and per-application folders, SSH login folders), single files, ZIP
// archives, Maildirs, mboxes and .eml messages, told apart by what they
// are, not by their names. Symbolic links are not followed; names beginning
// with a dot (a file or folder still being written) are passed over and
// counted. Sources are only read: opened read-only, never moved or changed.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "inbox/collect/mail_reader.h"
#include "inbox/store/inbox_store.h"

namespace tyx::inbox {

struct CollectTally {
  std::size_t newApplications = 0;
  std::size_t known = 0;
  std::size_t others = 0;  // not applications
  std::size_t files = 0;   // files looked at
  std::size_t passedOver = 0;  // hidden names
  std::vector<std::string> missing;  // paths given that are not there
};

// What a collect tells as it goes.
struct CollectEvent {
  enum class Kind {
    Item,              // an item was handed on (for the progress)
    NotAnApplication,  // with the reason
    Warning,           // a bound met, a hostile name
    Missing,           // a path given that is not there or cannot be read
  };
  Kind kind = Kind::Item;
  std::string text;  // UTF-8, outside text quoted safely
};

class Collector {
 public:
  using Sink = std::function<CollectOutcome(const FoundItem&)>;
  using Tell = std::function<void(const CollectEvent&)>;
  Collector(Sink sink, Tell tell);

  // Collects one path as given on the command line.
  void Collect(const std::string& path);
  const CollectTally& tally() const { return tally_; }

 private:
  void Folder(const std::string& path);
  void Maildir(const std::string& path);
  void File(const std::string& path, const std::string& name);
  void Hand(const FoundItem& item);
  // A message's reports, or the message as no application; `message` names
  // it in the source ("message KEY"), empty for a file that is one.
  void HandMail(const std::string& kind, const std::string& path, const std::string& message, MailReading&& mail,
                UnixSeconds fileTime);
  void Warn(const std::string& path, const std::string& warning);

  Sink sink_;
  Tell tell_;
  CollectTally tally_;
};

}  // namespace tyx::inbox
