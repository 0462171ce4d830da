/*
 * The driver has to be registered before the screen is opened, because OpenGraphicsScreen asks for
 * it by name.
 */
#include "app/program.h"

#include "app/main_menu.h"

namespace tyx {

void StartProgram(Program& program) {
  program.console.StartConsole();
  program.graphics.Initialise();
  program.graphics.RegisterLinkedDriver(kVgaDriverImage);
  OpenGraphicsScreen(program);
}

int RunProgram(Program& program) {
  StartProgram(program);
  MainMenu(program);
  program.graphics.Close();
  return 0;
}

}  // namespace tyx
