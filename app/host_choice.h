#pragma once
// Chooses and starts the host at start-up.
#include <memory>
#include <stdexcept>

#include "app/options.h"
#include "platform/host.h"

namespace tyx {

// The chosen host cannot run here (no display, no terminal, a bad key
// script); what() says why. The program exits 64.
class HostUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::unique_ptr<Host> StartHost(const Options& options);

}  // namespace tyx
