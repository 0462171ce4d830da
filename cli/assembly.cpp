/*
 * Runs one session on parts the caller keeps owning, passing them by reference.
 */
#include "cli/assembly.h"

#include "app/program_session.h"

namespace tyx {

int RunAssembled(AssembledHost& parts, const Presentation& presentation) {
  return RunProgramSession(*parts.host, *parts.files, *parts.output, presentation);
}

}  // namespace tyx
