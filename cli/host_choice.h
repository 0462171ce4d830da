#pragma once
// Chooses and starts the host at start-up.
#include <memory>

#include "cli/options.h"
#include "machine/host.h"

namespace tyx {

// Throws HostUnavailable when the chosen host cannot run here.
std::unique_ptr<Host> StartHost(const Options& options);

}  // namespace tyx
