/*
 * Builds the parts of a session around one machine and sends the entry through RunToEnd, so a
 * thrown end still reaches the host.
 */
#include "machine/session.h"

#include "machine/program_end.h"

namespace tyx {

// The header's declaration order builds machine_, then console_, then graphics_; each needs those
// before it.
Session::Session(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation)
    : host_(host), files_(files), output_(output), console_(machine_, host), graphics_(machine_, console_) {
  console_.SetPresentation(presentation);
}

int Session::Run(const SessionEntry& entry) {
  return RunToEnd(host_, machine_, entry.programName, [this, &entry] { return entry.run(*this); });
}

int RunSession(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation,
               const SessionEntry& entry) {
  Session session(host, files, output, presentation);
  return session.Run(entry);
}

}  // namespace tyx
