#pragma once
// The command line: which host shows the program and how it is driven.
#include <optional>
#include <string>
#include <vector>

#include "cli/door_options.h"

namespace tyx {

enum class DisplayChoice { Automatic, Headless, Window, Terminal, Door };
enum class ColourChoice { Automatic, Ansi16, TrueColour };

struct Options {
  DisplayChoice display = DisplayChoice::Automatic;
  std::optional<std::string> keys;       // key script text
  std::optional<std::string> keysFile;   // key script file
  std::optional<std::string> snapshots;  // snapshot folder
  bool realTime = false;
  ColourChoice colours = ColourChoice::Automatic;
  bool showVersion = false;
  DoorOptions door;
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
