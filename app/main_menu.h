#pragma once
// The menu loop and the one way the program opens its graphics screen.
#include "app/program.h"

namespace tyx {

// Opens the 640x480 screen with the registered VGA driver, colour 15.
void OpenGraphicsScreen(Program& program);

// Draws the menu and acts on its keys until the user chooses Quit.
void MainMenu(Program& program);

}  // namespace tyx
