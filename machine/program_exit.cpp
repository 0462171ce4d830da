/*
 * Turns the reason a host gives for ending into the exit code and last line the program ends with.
 */
#include "machine/program_exit.h"

namespace tyx {

ProgramExit ExitFor(HostEnd end, const std::string& line) {
  switch (end) {
    // Falls to the internal error below, since a host that ends the program has to give a reason.
    case HostEnd::NotEnded:
      break;
    case HostEnd::Gone:
      return ProgramExit{kExitBreak, "^C"};
    case HostEnd::KeysRanOut:
      return ProgramExit{kExitScriptEnded, {}};
    case HostEnd::OutputFailed:
      return ProgramExit{kExitOutputFailed, line};
    case HostEnd::CannotShow:
      return ProgramExit{kExitUsage, line};
  }
  return ProgramExit{kExitInternalError, "tyx-apply: internal error: a host ended the program without a reason"};
}

}  // namespace tyx
