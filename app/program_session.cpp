/*
 * Joins a machine, console and screen to the Program that refers to them. Members are built in
 * declaration order, each from earlier ones, and a copied Program would still refer to the first
 * session's parts.
 */
#include "app/program_session.h"

#include "app/program_end.h"

namespace tyx {

ProgramSession::ProgramSession(Host& host, FileSystem& files, StandardOutput& output,
                               const Presentation& presentation)
    : host_(host), console_(machine_, host), graphics_(machine_, console_), program_{console_, graphics_, files, output} {
  console_.SetPresentation(presentation);
}

int ProgramSession::Run() {
  return RunToEnd(host_, machine_, [this] { return RunProgram(program_); });
}

int RunProgramSession(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation) {
  ProgramSession session(host, files, output, presentation);
  return session.Run();
}

}  // namespace tyx
