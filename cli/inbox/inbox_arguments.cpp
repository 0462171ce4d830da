/*
 * Turns the argument list into an InboxArguments or an early exit, in two stages. One pass from
 * left to right sorts the arguments into options, the command and its words; checks that need the
 * whole line follow, such as the word count and which option goes with which command. Options the
 * inbox does not know itself are kept unparsed for the full-screen inbox. A short-lived parser of
 * the hosts' options tells whether such an option also takes the argument after it, and supplies
 * the display part of the help.
 */
#include "cli/inbox/inbox_arguments.h"

#include <CLI/CLI.hpp>
#include <utility>

#include "cli/host_options.h"

#include "machine/escaped_text.h"
#include "machine/program_exit.h"

namespace tyx::inbox {

namespace {

// A command's word on the command line and how many words may follow it, both bounds included.
struct CommandName {
  const char* name;
  Command command;
  std::size_t least;  // words
  std::size_t most;
};

// The rows keep the order of kUsage, because a wrong word count is answered with the usage line at
// the same index. The -1 cast to std::size_t is that type's largest value, so collect has no upper
// limit.
constexpr CommandName kCommands[] = {
    {"collect", Command::Collect, 1, static_cast<std::size_t>(-1)},
    {"list", Command::List, 0, 0},
    {"show", Command::Show, 1, 1},
    {"vote", Command::Vote, 2, 2},
    {"note", Command::Note, 2, 2},
    {"decide", Command::Decide, 2, 2},
    {"export", Command::Export, 0, 0},
    {"thresholds", Command::Thresholds, 0, 2},
};

// A command added to kCommands needs its line at the same place here, or a refusal would quote
// another command's usage.
constexpr const char* kUsage[] = {
    "collect PATH...", "list [--status=STATUS] [--others]", "show ID", "vote ID yes|no", "note ID TEXT",
    "decide ID new|voting|accepted|declined", "export --format=csv|jsonl", "thresholds [YES NO]"};

// "--name=value" or "--name value": the value, taken from the arguments.
std::optional<std::string> ValueOf(const std::string& argument, const std::string& name,
                                   const std::vector<std::string>& arguments, std::size_t& at, std::string& error) {
  // No match and a missing value both return nullopt, and error tells them apart. After a missing
  // value the caller's later ValueOf calls do not match the argument and leave error alone, so the
  // message lasts until the branch that refuses with it.
  if (argument == name) {
    if (at + 1 >= arguments.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    // Moving at makes the caller's loop skip the value. The next argument is taken whatever it
    // looks like: --member --help names a member "--help".
    return arguments[++at];
  }
  // The = belongs to the prefix, so --dbx=1 is not taken for --db. An empty value, as in --db=,
  // comes back as an empty string, not as nullopt.
  if (argument.rfind(name + "=", 0) == 0) return argument.substr(name.size() + 1);
  return std::nullopt;
}

// The hosts' options, in a parser of their own.
struct DisplayParser {
  // ParseInboxArguments answers --help itself, so the parser's own flag is taken out. With
  // --reports removed, neither the help nor TakesValue knows it.
  DisplayParser() {
    app.set_help_flag();
    AddHostOptions(app, hosts);
    app.remove_option(app.get_option("--reports"));
  }
  CLI::App app{"", "tyx-inbox"};
  HostArguments hosts;
};

// Whether a display option takes a value (given apart: "--keys SCRIPT").
bool TakesValue(const std::string& option) {
  // An option the hosts do not have counts as taking no value.
  DisplayParser parser;
  const CLI::Option* known = parser.app.get_option_no_throw(option);
  return known && known->get_items_expected_max() > 0;
}

// The hosts' options as their own parser describes them, without the
// applicant program's reports folder.
std::string DisplayOptionsHelp() {
  DisplayParser parser;
  const std::string help = parser.app.help();
  // InboxHelp writes its own heading, so everything up to and including this one is cut; 9 is the
  // length of "Options:" with its newline. Without the heading the whole text is kept.
  const std::size_t options = help.find("Options:\n");
  return options == std::string::npos ? help : help.substr(options + 9);
}

}  // namespace

std::string InboxVersion() { return std::string("tyx-inbox ") + TYX_INBOX_VERSION + "\n"; }

std::string InboxHelp() {
  std::string help =
      "tyx-inbox: the TyX group's inbox of applications\n"
      "\n"
      "Usage:\n"
      "  tyx-inbox [--db=PATH] [--member=NAME] [DISPLAY OPTIONS]   the full-screen inbox\n";
  for (const char* usage : kUsage) help += "  tyx-inbox [--db=PATH] [--member=NAME] " + std::string(usage) + "\n";
  help +=
      "\n"
      "Options:\n"
      "  --db=PATH        the inbox's database (default: $XDG_DATA_HOME/tyx-inbox/inbox.sqlite,\n"
      "                   ~/.local/share/tyx-inbox/inbox.sqlite without it); one file the whole group may share\n"
      "  --member=NAME    who votes, writes notes and decides (default: your login name; in a door,\n"
      "                   the caller's alias from the drop file)\n"
      "  --help, --version\n"
      "\n"
      "Display options, as tyx-apply takes them (a door needs the board's drop file):\n" +
      DisplayOptionsHelp() +
      "\n"
      "Keys in the inbox: Up/Down choose, Enter reads, Y/N vote, E writes a note, D decides, C confirms\n"
      "what the votes propose, O and R sort, F filters by status, / finds, Ctrl-L reads it again,\n"
      "Esc goes back, Q quits.\n"
      "\n"
      "See tyx-inbox(1).\n";
  return help;
}

ParsedInboxArguments ParseInboxArguments(const std::vector<std::string>& arguments) {
  ParsedInboxArguments parsed;
  InboxArguments& result = parsed.arguments;
  std::optional<CommandName> command;
  // Returns a copy of parsed in which options read before the error are still set, so a caller has
  // to look at exitCode before it uses the arguments.
  const auto refuse = [&parsed](const std::string& error) {
    parsed.exitCode = kExitUsage;
    parsed.errors = "tyx-inbox: " + error + "\nRun with --help for the commands and options.\n";
    return parsed;
  };
  bool optionsEnd = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    std::string error;
    // After the first -- everything is a word, so a note may begin with a dash: note 5 -- -maybe.
    // A second -- is then a word too.
    if (!optionsEnd && argument == "--") {
      optionsEnd = true;
      continue;
    }
    // A lone - counts as a word, not as an option.
    if (!optionsEnd && argument.rfind("-", 0) == 0 && argument.size() > 1) {
      // Acts as soon as it is reached: a mistake to its left is refused first, one to its right is
      // not looked at.
      if (argument == "--help" || argument == "-h") {
        parsed.exitCode = 0;
        parsed.output = InboxHelp();
        return parsed;
      }
      if (argument == "--version") {
        parsed.exitCode = 0;
        parsed.output = InboxVersion();
        return parsed;
      }
      if (auto value = ValueOf(argument, "--db", arguments, at, error)) {
        if (result.database) return refuse("--db is given twice");
        if (value->empty()) return refuse("--db needs a path");
        result.database = *value;
      } else if (auto member = ValueOf(argument, "--member", arguments, at, error)) {
        if (result.member) return refuse("--member is given twice");
        result.member = *member;
      } else if (auto format = ValueOf(argument, "--format", arguments, at, error)) {
        if (*format == "csv") {
          result.format = ExportFormat::Csv;
        } else if (*format == "jsonl") {
          result.format = ExportFormat::Jsonl;
        } else {
          return refuse("--format=" + EscapedText(*format) + " is no export format: choose csv or jsonl");
        }
      } else if (auto status = ValueOf(argument, "--status", arguments, at, error)) {
        result.status = StatusNamed(*status);
        if (!result.status) {
          return refuse("--status=" + EscapedText(*status) + " is no status: choose new, voting, accepted or declined");
        }
      } else if (argument == "--others") {
        result.others = true;
      } else if (!error.empty()) {
        return refuse(error);
      } else {
        // The display's options, for the full-screen inbox; a value given
        // apart goes with its option.
        result.display.push_back(argument);
        // --keys=SCRIPT carries its value already. As the last argument, an option that lacks its
        // value is passed on alone.
        if (argument.find('=') == std::string::npos && TakesValue(argument) && at + 1 < arguments.size()) {
          result.display.push_back(arguments[++at]);
        }
      }
      continue;
    }
    // The first argument that is no option has to be the command; options may stand on either side
    // of it.
    if (!command) {
      for (const CommandName& candidate : kCommands) {
        if (argument == candidate.name) command = candidate;
      }
      if (!command) {
        return refuse("there is no command " + QuotedText(argument) +
                      ": choose collect, list, show, vote, note, decide, export or thresholds");
      }
      continue;
    }
    result.words.push_back(argument);
  }

  if (!command) {
    if (result.format || result.status || result.others) {
      return refuse("--format, --status and --others go with a command (export, list)");
    }
    return parsed;
  }
  result.command = command->command;
  if (!result.display.empty()) {
    return refuse("the display option " + QuotedText(result.display.front()) + " is for the full-screen inbox, not " +
                  command->name);
  }
  // For "vote 12" there is one word where least is 2, so the answer is "vote takes: vote ID
  // yes|no".
  if (result.words.size() < command->least || result.words.size() > command->most) {
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
      if (kCommands[i].command == command->command) {
        return refuse(std::string(command->name) + " takes: " + kUsage[i]);
      }
    }
  }
  // The bounds 0 and 2 in kCommands let a single word through, but the two thresholds are set
  // together or only shown.
  if (result.command == Command::Thresholds && result.words.size() == 1) return refuse("thresholds takes: thresholds [YES NO]");
  if (result.format && result.command != Command::Export) return refuse("--format goes with export");
  if ((result.status || result.others) && result.command != Command::List) {
    return refuse("--status and --others go with list");
  }
  // Export in inbox_commands.cpp reads the format without testing it and relies on this refusal.
  if (result.command == Command::Export && !result.format) return refuse("export needs --format=csv or --format=jsonl");
  return parsed;
}

}  // namespace tyx::inbox
