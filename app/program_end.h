#pragma once
// The one place every end of the program passes through: a normal return,
// a ProgramExit (Ctrl-Break, graphics error, runtime error, the end of a key
// script) or an unexpected exception. The host finishes before the process
// ends, so it can write its last snapshot or restore the terminal.
#include <functional>

#include "machine/host.h"
#include "machine/machine.h"
#include "machine/program_exit.h"

namespace tyx {

int RunToEnd(Host& host, Machine& machine, const std::function<int()>& run);

}  // namespace tyx
