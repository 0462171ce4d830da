#pragma once
// The hosts an executable knows: from the host's choice and settings, the
// host with its file system and standard output (cli/assembly.h), for
// RunAssembled. Nothing here knows which program runs on them.
#include "cli/assembly.h"
#include "cli/host_settings.h"

namespace tyx {

// Throws HostUnavailable when the chosen host cannot run here; its what()
// says why, or is empty when the person was told already where they read
// it (a door caller whose terminal lacks ANSI).
AssembledHost AssembleHost(const HostSettings& settings);

}  // namespace tyx
