#pragma once
// The one place every end of a program passes through: a normal return,
// a ProgramExit (Ctrl-Break, graphics error, runtime error, the end of a key
// script) or an unexpected exception. The host finishes before the process
// ends, so it can write its last snapshot or restore the terminal.
#include <functional>
#include <string_view>

#include "machine/host.h"
#include "machine/machine.h"
#include "machine/program_exit.h"

namespace tyx {

// Runs `run` to its end and returns the exit code the host gives it.
// `programName` starts the line of an unexpected exception
// ("NAME: internal error: ...").
int RunToEnd(Host& host, Machine& machine, std::string_view programName, const std::function<int()>& run);

}  // namespace tyx
