/*
 * Runs the loop of the full-screen inbox: draw the state, wait for a key, let HandleKey change the
 * state, then carry out the request it returns. After a vote, note or decision the applications
 * are read from the book again, so the screen shows what the book holds. An InboxError from a
 * request becomes the message on the screen and the loop goes on; one thrown while the state is
 * first built reaches the caller of RunInbox.
 */
#include "inbox/inbox_program.h"

#include "inbox/inbox_keys.h"
#include "inbox/inbox_screen.h"
#include "machine/program_exit.h"

namespace tyx::inbox {

namespace {

constexpr int kTextMode80x25 = 3;

// One key as the keyboard gave it: an extended key is its 0 and scan code.
KeyPress ReadKey(Console& console) {
  const std::uint8_t code = console.WaitKey();
  // A 0 with a byte pending starts an extended key, so 0 and 72 become the extended key 72. A 0
  // alone is a plain key; without the check the second WaitKey would wait for another key press.
  if (code != 0 || !console.machine().keyboard.Pending()) return KeyPress::Plain(code);
  return KeyPress::Extended(console.WaitKey());
}

class InboxProgram {
 public:
  InboxProgram(Console& console, InboxBook& book, const std::string& member)
      : console_(console),
        book_(book),
        member_(member),
        state_(StartState(member, book.CurrentThresholds(), book.Applications(member))) {}

  int Run() {
    console_.StartConsole();
    console_.SetTextMode(kTextMode80x25);
    for (;;) {
      DrawInbox(state_, console_.machine().text);
      console_.machine().Touch();
      const InboxRequest request = HandleKey(state_, ReadKey(console_));
      if (request.kind == InboxRequest::Kind::Quit) return kExitQuit;
      try {
        CarryOut(request);
      } catch (const InboxError& error) {
        // Converted because the screen draws code page 437 bytes.
        state_.message = Cp437Of(error.what());
      }
    }
  }

 private:
  void CarryOut(const InboxRequest& request) {
    const std::string number = "#" + std::to_string(request.id);
    switch (request.kind) {
      case InboxRequest::Kind::None:
      case InboxRequest::Kind::Quit:
        return;
      case InboxRequest::Kind::Reload:
        Refresh();
        state_.message = "Read again: " + std::to_string(state_.applications.size()) + " applications.";
        return;
      case InboxRequest::Kind::Open:
        state_.detail = book_.Application(request.id, member_);
        return;
      case InboxRequest::Kind::Vote:
        // The book comes first in each change: if it throws, the message of success is never set.
        book_.Vote(request.id, member_, request.yes);
        Refresh();
        state_.message = "You voted " + std::string(request.yes ? "yes" : "no") + " on " + number + ".";
        return;
      case InboxRequest::Kind::Note:
        book_.AddNote(request.id, member_, request.note);
        Refresh();
        state_.message = "Your note is on " + number + ".";
        return;
      case InboxRequest::Kind::Decide:
        book_.Decide(request.id, member_, request.status);
        Refresh();
        state_.message = number + " is " + std::string(StatusName(request.status)) + " now.";
        return;
    }
  }

  // The book's applications again; the detail of the selection again.
  void Refresh() {
    // This replaces the vector Selected points into, so the selection is looked up afterwards. In
    // the list view the detail stays empty until an Open request fills it.
    TakeApplications(state_, book_.Applications(member_));
    state_.detail.reset();
    if (state_.view == InboxView::Detail) {
      if (const ApplicationSummary* selected = Selected(state_)) state_.detail = book_.Application(selected->id, member_);
    }
  }

  Console& console_;
  InboxBook& book_;
  std::string member_;
  InboxState state_;
};

}  // namespace

int RunInbox(Console& console, InboxBook& book, const std::string& member) {
  return InboxProgram(console, book, member).Run();
}

}  // namespace tyx::inbox
