/*
 * Turns every way a run can end into one exit code and one last line, then lets the host finish
 * before the code it chooses is returned.
 */
#include "machine/program_end.h"

#include <cstdio>
#include <exception>
#include <string>

#include "machine/program_exit.h"

namespace tyx {

int RunToEnd(Host& host, Machine& machine, std::string_view programName, const std::function<int()>& run) {
  int code = kExitQuit;
  std::string lastLine;
  const std::string internalError = std::string(programName) + ": internal error";
  try {
    code = run();
  } catch (const ProgramExit& exit) {
    code = exit.code;
    lastLine = exit.lastLine;
  } catch (const std::exception& error) {
    code = kExitInternalError;
    lastLine = internalError + ": " + error.what();
  } catch (...) {
    code = kExitInternalError;
    lastLine = internalError;
  }
  // Text still in stdout's buffer goes out before the host finishes, so the two keep their order.
  std::fflush(stdout);
  host.Finish(machine, code, lastLine);
  std::fflush(stdout);
  std::fflush(stderr);
  return host.ExitCode(code);
}

}  // namespace tyx
