#pragma once
// A program's parts around it, and the one way a session runs on them:
// the host, the file system the program's files are in, and standard
// output as the program's last words need it. The executable gets its
// parts from the host registry (cli/host_registry.h), the web page from its
// entry (cli/web_main.cpp); both run their program through RunAssembled.
#include <memory>

#include "machine/file_system.h"
#include "machine/host.h"
#include "machine/presentation.h"
#include "machine/session.h"
#include "machine/standard_output.h"

namespace tyx {

struct AssembledHost {
  std::unique_ptr<Host> host;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<StandardOutput> output;
};

// Runs one session of the program whose entry this is on the parts, to its
// end: its exit code. A host that outlives its sessions (the page) may run
// several.
int RunAssembled(AssembledHost& parts, const Presentation& presentation, const SessionEntry& entry);

}  // namespace tyx
