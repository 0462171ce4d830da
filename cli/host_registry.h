#pragma once
// The one place that assembles the program's surroundings: from the
// options, the host, the file system the report goes to, and standard
// output as the program's last words need it. Every way of running the
// program (the executable, the web page) gets its parts here and runs the
// session on them with RunAssembled.
#include <memory>

#include "cli/options.h"
#include "machine/file_system.h"
#include "machine/host.h"
#include "machine/presentation.h"
#include "machine/standard_output.h"

namespace tyx {

struct AssembledHost {
  std::unique_ptr<Host> host;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<StandardOutput> output;
};

// Throws HostUnavailable when the chosen host cannot run here; its what()
// says why, or is empty when the person was told already where they read
// it (a door caller whose terminal lacks ANSI).
AssembledHost AssembleHost(const Options& options);

// Runs one session of the program on the parts: its exit code.
int RunAssembled(AssembledHost& parts, const Presentation& presentation = {});

}  // namespace tyx
