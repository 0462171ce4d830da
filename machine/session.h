#pragma once
// One session of a program on a host: the machine, its console and
// graphics screen, built together on the host, with the file system and
// standard output the program is given, run from the program's entry to
// its end. Every program of the tree runs this way on every host; the
// assembly (cli/assembly.h) brings the parts and the entry.
#include <functional>
#include <string>

#include "machine/console.h"
#include "machine/file_system.h"
#include "machine/graphics_screen.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/presentation.h"
#include "machine/standard_output.h"

namespace tyx {

class Session;

// Where a program starts.
struct SessionEntry {
  // The program's name, which starts the line of an unexpected end
  // ("tyx-apply: internal error: ...").
  std::string programName;
  // Runs the program on the session to its normal end and returns its exit
  // code; every other end leaves as a ProgramExit (machine/program_exit.h).
  std::function<int(Session&)> run;
};

class Session {
 public:
  // `presentation` reaches the console before the program starts; the
  // default is the program as it has always been.
  Session(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation = {});
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the entry to its end, whatever ends it, lets the host finish and
  // returns the exit code. Call it once per session.
  int Run(const SessionEntry& entry);

  Host& host() { return host_; }
  Machine& machine() { return machine_; }
  Console& console() { return console_; }
  GraphicsScreen& graphics() { return graphics_; }
  FileSystem& files() { return files_; }
  StandardOutput& output() { return output_; }

 private:
  Host& host_;
  FileSystem& files_;
  StandardOutput& output_;
  Machine machine_;
  Console console_;
  GraphicsScreen graphics_;
};

// A fresh session on host, files and output, run from entry to its end:
// the exit code.
int RunSession(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation,
               const SessionEntry& entry);

}  // namespace tyx
