#pragma once
// The applicant's program as a session's entry (machine/session.h), and a
// session of it whose parts tests can reach. Every way of running the
// program (the executable, the web page, tests, benchmarks, fuzzing) goes
// through here.
#include "app/program.h"
#include "machine/console.h"
#include "machine/file_system.h"
#include "machine/graphics_screen.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/presentation.h"
#include "machine/session.h"
#include "machine/standard_output.h"

namespace tyx {

inline constexpr const char* kProgramName = "tyx-apply";

// What the assembly runs: the program from start-up to its end on the
// session's console, graphics screen, file system and standard output.
SessionEntry ProgramEntry();

// A session of the program with its state built before it runs, so tests
// can look at both.
class ProgramSession {
 public:
  ProgramSession(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation = {});
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // Runs the program from start-up to its end, whatever ends it, lets the
  // host finish and returns the exit code. Call it once per session.
  int Run();

  Machine& machine() { return session_.machine(); }
  Console& console() { return session_.console(); }
  GraphicsScreen& graphics() { return session_.graphics(); }
  Program& program() { return program_; }

 private:
  Session session_;
  Program program_;
};

// A fresh session on host, files and output, run to its end: the exit code.
int RunProgramSession(Host& host, FileSystem& files, StandardOutput& output, const Presentation& presentation = {});

}  // namespace tyx
