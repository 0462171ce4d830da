#include "app/menu_action.h"
#include "app/program.h"

namespace tyx {

void OpenGraphicsScreen(Program& program) {
  program.graphicsDriver = program.graphics.InstallDriverByName("vga");
  program.graphicsMode = kVgaHighMode;
  program.graphics.Open(program.graphicsDriver, program.graphicsMode, "");
  program.graphics.SetColour(15);
}

void MainMenu(Program& program) {
  for (;;) {
    DrawMenuScreen(program);
    program.lastMenuKey = program.console.WaitKey();
    switch (MenuActionFor(program.lastMenuKey)) {
      case MenuAction::Apply:
        RunQuestionnaire(program);
        break;
      case MenuAction::Info:
        ShowInfoScreen(program);
        break;
      case MenuAction::Quit:
        RunFarewell(program);
        return;
      case MenuAction::Redraw:
        break;
    }
  }
}

int RunProgram(Program& program) {
  program.console.StartConsole();
  program.graphics.Initialise();
  program.graphics.RegisterLinkedDriver(kVgaDriverImage);
  OpenGraphicsScreen(program);
  MainMenu(program);
  program.graphics.Close();
  return 0;
}

}  // namespace tyx
