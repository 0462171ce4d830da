#pragma once
// The program's state and its top-level procedures. The state is what the
// program keeps for a whole run: the console and graphics screen it draws
// on, the applicant's record, the last menu key and the graphics driver and
// mode numbers. It is passed explicitly so tests can build one of their own.
#include <cstdint>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/graphics_screen.h"
#include "questionnaire/application_record.h"

namespace tyx {

struct Program {
  Console& console;
  GraphicsScreen& graphics;
  FileSystem& files;  // where the report goes
  ApplicationRecord record{};
  std::uint8_t lastMenuKey = 0;
  int graphicsDriver = 0;
  int graphicsMode = 0;
};

// Start-up, the menu loop and the end of a normal run. Returns the exit
// code (0); every other end leaves as a ProgramExit.
int RunProgram(Program& program);

// Opens the 640x480 screen with the registered VGA driver, colour 15.
void OpenGraphicsScreen(Program& program);

// Draws the menu until the user chooses Quit.
void MainMenu(Program& program);

// Draws the logo and the menu items without clearing the screen first.
void DrawMenuScreen(Program& program);

// The three places the menu leads to.
void RunQuestionnaire(Program& program);
void ShowInfoScreen(Program& program);
void RunFarewell(Program& program);

}  // namespace tyx
