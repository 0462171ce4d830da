// tyx-apply: the application program of TyX.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/program_session.h"
#include "app/report_label.h"
#include "cli/host_registry.h"
#include "cli/options.h"
#include "machine/program_exit.h"

namespace {

// Writes text to standard output and makes sure it got there: 0 or errno.
int WriteStandardOutput(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return errno ? errno : EIO;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tyx;
  const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  std::cerr << parsed.errors;
  if (const int error = WriteStandardOutput(parsed.output)) {
    // As the standard tools do: help nobody got is no success.
    std::cerr << "tyx-apply: cannot write to standard output: " << std::strerror(error) << '\n';
    return kExitOutputFailed;
  }
  if (parsed.exitCode) return *parsed.exitCode;

  // What the hosts need of this program: its name, and what a door with no
  // board names each application's folder by.
  HostSettings hostSettings = parsed.options.host;
  hostSettings.programName = kProgramName;
  hostSettings.door.folderLabel = ReportFolderLabel;
  AssembledHost parts;
  try {
    parts = AssembleHost(hostSettings);
  } catch (const HostUnavailable& error) {
    if (*error.what()) std::cerr << "tyx-apply: " << error.what() << '\n';
    return kExitUsage;
  }
  return RunAssembled(parts, {}, ProgramEntry());
}
