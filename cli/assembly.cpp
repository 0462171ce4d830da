/*
 * Hands the three parts to RunSession by reference, so none may be null.
 */
#include "cli/assembly.h"

namespace tyx {

int RunAssembled(AssembledHost& parts, const Presentation& presentation, const SessionEntry& entry) {
  return RunSession(*parts.host, *parts.files, *parts.output, presentation, entry);
}

}  // namespace tyx
