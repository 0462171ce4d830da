#pragma once
// The hosts the executable knows: from the options, the host with its file
// system and standard output (cli/assembly.h), for RunAssembled.
#include "cli/assembly.h"
#include "cli/options.h"

namespace tyx {

// Throws HostUnavailable when the chosen host cannot run here; its what()
// says why, or is empty when the person was told already where they read
// it (a door caller whose terminal lacks ANSI).
AssembledHost AssembleHost(const Options& options);

}  // namespace tyx
