/*
 * Runs RunProgram as a session's entry, on a Program built inside the callback or one kept beside
 * the session.
 */
#include "app/program_session.h"

namespace tyx {

SessionEntry ProgramEntry() {
  return {kProgramName, [](Session& session) {
            // Binds the session's parts by reference; the record and menu key start fresh each
            // run.
            Program program{session.console(), session.graphics(), session.files(), session.output()};
            return RunProgram(program);
          }};
}

// program_ holds references into session_, so session_ must stay declared first.
ProgramSession::ProgramSession(Host& host, FileSystem& files, StandardOutput& output,
                               const Presentation& presentation)
    : session_(host, files, output, presentation),
      program_{session_.console(), session_.graphics(), session_.files(), session_.output()} {}

int ProgramSession::Run() {
  return session_.Run({kProgramName, [this](Session&) { return RunProgram(program_); }});
}

int RunProgramSession(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation) {
  return RunSession(host, files, output, presentation, ProgramEntry());
}

}  // namespace tyx
