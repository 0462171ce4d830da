#pragma once
// What a key does to the inbox's state: a pure function, tested as a table.
// Changes to the inbox itself (a vote, a note, a decision) and what needs
// the book (the detail of an application) come back as a request the
// program carries out; everything else is done to the state here. The same
// key means the same in the list and the detail view.
#include <cstdint>
#include <string>

#include "inbox/inbox_state.h"
#include "machine/machine.h"

namespace tyx::inbox {

struct InboxRequest {
  enum class Kind { None, Quit, Open, Vote, Note, Decide, Reload };
  Kind kind = Kind::None;
  std::int64_t id = 0;
  bool yes = false;                  // Vote
  std::string note;                  // Note, UTF-8
  ApplicationStatus status = ApplicationStatus::New;  // Decide
};

InboxRequest HandleKey(InboxState& state, const KeyPress& key);

}  // namespace tyx::inbox
