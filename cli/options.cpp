/*
 * Parses the command line into host settings, or into an exit code with the text for the caller to
 * print. The parser gathers the raw uses of the host options; leftover words are judged next, and
 * the gathered values last, by TakeHostOptions. The first refusal ends the work, and an unset
 * exitCode tells the caller to go on with the options.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include "app/build_settings.h"
#include "cli/host_options.h"
#include "machine/escaped_text.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

// The keys, at the end of --help.
constexpr const char* kKeysHelp = R"(Keys:
  At the menu      A apply, B the instructions page, Q quit
  In an answer     Backspace or Ctrl-S erases a character, Esc or Ctrl-A the line,
                   Ctrl-D re-types a character of the previous answer, Ctrl-F the
                   rest of it, Enter ends the answer
  In the window    Alt+Enter fullscreen; Ctrl+Shift+V pastes the clipboard,
                   Shift+Insert and the middle button the selection
  Anywhere         Ctrl-C or Ctrl-Break ends the program, with no report

See man tyx-apply)";

// Words that are no option of ours.
std::string UnexpectedArguments(const std::vector<std::string>& remaining) {
  // Only the first leftover is reported: "-x" is called a missing option, "x" an unexpected
  // argument. An empty argument counts as the latter, and is tested for before front() is read.
  if (remaining.empty()) return {};
  const std::string& first = remaining.front();
  if (!first.empty() && first.front() == '-') return "there is no option " + EscapedText(first);
  return "unexpected argument \"" + EscapedText(first) + "\": the program takes options only";
}

}  // namespace

std::string VersionText() {
  return std::string("tyx-apply ") + kBuildVersion + "\n" +
         "  headquarters board: " + kBuildBbsNumber + "\n" +
         "  first contact:      " + kBuildContact1Email + "\n" +
         "  second contact:     " + kBuildContact2Email + "\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  CLI::App app{"TyX Apply: the application program of TyX", "tyx-apply"};
  app.set_version_flag("--version", [] { return VersionText(); }, "Print the version and the build settings");
  app.allow_extras();

  HostArguments hosts;
  AddHostOptions(app, hosts);
  app.footer(kKeysHelp);

  // Fills parsed through the reference and returns a copy of it, so a failing path can return the
  // result directly.
  const auto refuse = [&parsed](const std::string& error) {
    parsed.exitCode = kExitUsage;
    parsed.errors = "tyx-apply: " + error + "\nRun with --help for the options.\n";
    return parsed;
  };
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    // The help and version exceptions derive from ParseError, so their handlers must come before
    // the general one; otherwise --help would end as a usage error. The vector is reversed because
    // CLI11 reads it from the back.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    parsed.exitCode = 0;
    parsed.output = app.help();
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.exitCode = 0;
    parsed.output = VersionText();
    return parsed;
  } catch (const CLI::ParseError& error) {
    return refuse(EscapedText(error.what()));
  }

  std::string error = UnexpectedArguments(app.remaining());
  if (error.empty()) error = TakeHostOptions(hosts, parsed.options.host);
  if (!error.empty()) return refuse(error);
  return parsed;
}

}  // namespace tyx
