// tyx-apply: the application program of TyX.
#include <iostream>
#include <string>
#include <vector>

#include "app/program_session.h"
#include "cli/door_options.h"
#include "cli/host_choice.h"
#include "cli/options.h"
#include "platform/posix/posix_file_system.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
  using namespace tyx;
  const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  std::cout << parsed.output;
  std::cerr << parsed.errors;
  if (parsed.exitCode) return *parsed.exitCode;
  if (parsed.options.display == DisplayChoice::Door) return RunDoorWithOptions(parsed.options.door);

  std::unique_ptr<Host> host;
  try {
    host = StartHost(parsed.options);
  } catch (const HostUnavailable& error) {
    std::cerr << "tyx-apply: " << error.what() << '\n';
    return kExitUsage;
  }

  PosixFileSystem files;
  return RunProgramSession(*host, files);
}
