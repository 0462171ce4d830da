#pragma once
// tyx-inbox's command line: the inbox's own options, a command with its
// words, and for the full-screen inbox (no command) the display options the
// applicant's program takes, which go to its host registry as they are.
#include <optional>
#include <string>
#include <vector>

#include "inbox/application_status.h"

namespace tyx::inbox {

enum class Command { Screen, Collect, List, Show, Vote, Note, Decide, Export, Thresholds };
enum class ExportFormat { Csv, Jsonl };

struct InboxArguments {
  Command command = Command::Screen;
  std::optional<std::string> database;  // --db
  std::optional<std::string> member;    // --member
  std::vector<std::string> words;       // the command's words: paths, an id and a vote...
  std::optional<ExportFormat> format;   // export --format
  std::optional<ApplicationStatus> status;  // list --status
  bool others = false;                  // list --others
  std::vector<std::string> display;     // the full-screen inbox's display options
};

// The arguments, or an exit: 0 after --help or --version with the text for
// standard output, 64 for a wrong option or word with the errors for
// standard error (naming what was given, quoted safely).
struct ParsedInboxArguments {
  InboxArguments arguments;
  std::optional<int> exitCode;
  std::string output;
  std::string errors;
};

ParsedInboxArguments ParseInboxArguments(const std::vector<std::string>& arguments);

std::string InboxHelp();
std::string InboxVersion();

}  // namespace tyx::inbox
