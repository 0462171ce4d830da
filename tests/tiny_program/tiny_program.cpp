// A tiny program of its own on the platform, made as any second program
// is: its own main and command line (the hosts' options beside its own
// --help), its own entry, the platform's assembly (cli/: the hosts'
// options, the host registry, RunAssembled) and nothing of the applicant's
// program: it links neither the program nor the questionnaire. It lists
// its folder, shows the note it finds there, waits for a key and writes
// what it saw to "seen.txt"; q ends it with 0, any other key with 3 and a
// line that says so. tiny_program_test.cpp runs it on the hosts.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "cli/host_options.h"
#include "cli/host_registry.h"
#include "machine/escaped_text.h"
#include "machine/program_exit.h"
#include "machine/session.h"

namespace {

using namespace tyx;

constexpr const char* kName = "tyx-tiny-program";
constexpr std::size_t kMostEntries = 64;
constexpr std::size_t kMostNoteBytes = 1024;

// Replaces `name` with bytes through the file system's four steps: 0 or errno.
int Save(FileSystem& files, const std::string& name, const std::string& bytes) {
  FileHandle handle = -1;
  if (const int error = files.CreateReplacement(name, handle)) return error;
  std::size_t written = 0;
  int error = files.Write(handle, bytes, written);
  if (!error && written < bytes.size()) error = ENOSPC;
  if (!error) error = files.Sync(handle);
  if (!error) error = files.Replace(handle);
  const int closed = files.Close(handle);
  return error ? error : closed;
}

int RunTiny(Session& session) {
  Console& console = session.console();
  console.StartConsole();
  console.SetTextMode(3);
  std::string seen;
  std::vector<FolderEntry> entries;
  if (const int error = session.files().ListFolder(".", kMostEntries, entries)) {
    seen += "list: error " + std::to_string(error) + "\n";
  }
  for (const FolderEntry& entry : entries) {
    seen += EscapedText(entry.name) + " " + std::to_string(entry.size) + "\n";
  }
  std::string note;
  const int read = session.files().ReadFile("note.txt", kMostNoteBytes, note);
  seen += read ? "note: error " + std::to_string(read) + "\n" : "note: " + EscapedText(note) + "\n";
  for (std::size_t start = 0; start < seen.size();) {
    const std::size_t end = seen.find('\n', start);
    console.WriteText(seen.substr(start, end - start));
    console.WriteNewLine();
    start = end + 1;
  }
  console.WriteText("Press q.");
  const std::uint8_t key = console.WaitKey();
  seen += "key: " + EscapedText(std::string(1, static_cast<char>(key))) + "\n";
  if (const int error = Save(session.files(), "seen.txt", seen)) {
    console.EndWithLine(kExitOutputFailed, "cannot save seen.txt: error " + std::to_string(error));
  }
  if (key != 'q') console.EndWithLine(3, "the key was not q");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"A tiny program on the platform", kName};
  HostArguments hosts;
  AddHostOptions(app, hosts);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }
  HostSettings settings;
  if (const std::string error = TakeHostOptions(hosts, settings); !error.empty()) {
    std::cerr << kName << ": " << error << '\n';
    return kExitUsage;
  }
  settings.programName = kName;
  AssembledHost parts;
  try {
    parts = AssembleHost(settings);
  } catch (const HostUnavailable& error) {
    if (*error.what()) std::cerr << kName << ": " << error.what() << '\n';
    return kExitUsage;
  }
  return RunAssembled(parts, {}, {kName, RunTiny});
}
