#pragma once
// The program's command line: which host shows it and how it is driven
// (cli/host_options.h); the program has no options of its own beyond
// --help and --version.
#include <optional>
#include <string>
#include <vector>

#include "cli/host_settings.h"

namespace tyx {

struct Options {
  HostSettings host;
};

// Parsed options, or an exit: the code (0 after --help, 64 for a wrong
// option) with the text to print on stdout (help) or stderr (errors). Every
// error names the option and says what is wrong in words, quoting what was
// given with its unprintable bytes escaped.
struct ParsedOptions {
  Options options;
  std::optional<int> exitCode;
  std::string output;
  std::string errors;
};

ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The version line and the build settings.
std::string VersionText();

}  // namespace tyx
