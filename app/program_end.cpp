/*
 * Turns each way the callback can end into a code and a last line, then has the host finish and
 * translate the code for the process. Exceptions from the callback stop here, so Finish runs after
 * them too.
 */
#include "app/program_end.h"

#include <cstdio>
#include <exception>
#include <string>

#include "machine/program_exit.h"

namespace tyx {

int RunToEnd(Host& host, Machine& machine, const std::function<int()>& run) {
  int code = kExitQuit;
  std::string lastLine;
  try {
    code = run();
  } catch (const ProgramExit& exit) {
    code = exit.code;
    lastLine = exit.lastLine;
  } catch (const std::exception& error) {
    code = kExitInternalError;
    lastLine = std::string("tyx-apply: internal error: ") + error.what();
  } catch (...) {
    code = kExitInternalError;
    lastLine = "tyx-apply: internal error";
  }
  std::fflush(stdout);
  host.Finish(machine, code, lastLine);
  std::fflush(stdout);
  std::fflush(stderr);
  return host.ExitCode(code);
}

}  // namespace tyx
