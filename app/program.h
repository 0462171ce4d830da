#pragma once
// The program's state and its start. The state is what the program keeps
// for a whole run: the console and graphics screen it draws on, where the
// report goes, the applicant's record, the last menu key and the graphics
// driver and mode numbers. It is passed explicitly, so tests can build one
// of their own; ProgramSession (app/program_session.h) builds the real one.
#include <cstdint>

#include "machine/console.h"
#include "machine/file_system.h"
#include "machine/graphics_screen.h"
#include "machine/standard_output.h"
#include "questionnaire/application_record.h"

namespace tyx {

struct Program {
  Console& console;
  GraphicsScreen& graphics;
  FileSystem& files;  // where the report goes
  StandardOutput& output;  // where a report's runtime error goes when the console is not on it
  ApplicationRecord record{};
  std::uint8_t lastMenuKey = 0;
  int graphicsDriver = 0;
  int graphicsMode = 0;
};

// Start-up, up to the graphics screen opened for the menu.
void StartProgram(Program& program);

// Start-up, the menu loop and the end of a normal run. Returns the exit
// code (0); every other end leaves as a ProgramExit.
int RunProgram(Program& program);

}  // namespace tyx
