#pragma once
// One run of the program: the machine, its console and graphics screen and
// the program's state, built together on a host and a file system and run
// to the end. Every way of running the program (the executable, the web
// page, tests, benchmarks, fuzzing) goes through here.
#include "app/program.h"
#include "machine/console.h"
#include "machine/file_system.h"
#include "machine/graphics_screen.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/presentation.h"
#include "machine/standard_output.h"

namespace tyx {

class ProgramSession {
 public:
  // `presentation` reaches the console before the program starts; the
  // default is the program as it has always been.
  ProgramSession(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation = {});
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // Runs the program from start-up to its end, whatever ends it, lets the
  // host finish and returns the exit code. Call it once per session.
  int Run();

  Machine& machine() { return machine_; }
  Console& console() { return console_; }
  GraphicsScreen& graphics() { return graphics_; }
  Program& program() { return program_; }

 private:
  Host& host_;
  Machine machine_;
  Console console_;
  GraphicsScreen graphics_;
  Program program_;
};

// A fresh session on host, files and output, run to its end: the exit code.
int RunProgramSession(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation = {});

}  // namespace tyx
