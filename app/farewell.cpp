// The farewell: the credit typed out in text mode, then a plain 80x25
// screen for the program's end. Keys typed meanwhile are never read.
#include "app/program.h"
#include "questionnaire/type_out.h"

namespace tyx {

void RunFarewell(Program& program) {
  Console& console = program.console;
  program.graphics.Close();
  console.SetTextMode(259);
  console.ClearScreen();
  console.Pause(1600);
  TypeOut(console, "  dRUb/TYX '96", 9);
  console.Pause(2000);
  console.SetTextMode(3);
}

}  // namespace tyx
