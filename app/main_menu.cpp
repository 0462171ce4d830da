/*
 * Repeats draw, announce, read a key and act until Quit. Every pass draws the menu afresh, so an
 * action only has to leave the graphics screen open and free of its own contents. The info page
 * clears up after itself, while the questionnaire is followed by a reopen and a clear. The
 * farewell leaves the screen closed, so Quit has to return rather than loop.
 */
#include "app/main_menu.h"

#include <string>

#include "app/farewell.h"
#include "app/info_screen.h"
#include "app/menu_action.h"
#include "app/menu_screen.h"
#include "questionnaire/dialogue.h"

namespace tyx {

void OpenGraphicsScreen(Program& program) {
  program.graphicsDriver = program.graphics.InstallDriverByName("vga");
  program.graphicsMode = kVgaHighMode;
  program.graphics.Open(program.graphicsDriver, program.graphicsMode, "");
  program.graphics.SetColour(15);
}

namespace {

// Tells the console's observer, if any, the menu's lines.
void AnnounceMenu(const Console& console) {
  ProgramObserver* observer = console.presentation().observer;
  if (!observer) return;
  std::string lines;
  for (const std::string_view line : kMenuLines) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  observer->TextShown(lines);
}

}  // namespace

void MainMenu(Program& program) {
  for (;;) {
    DrawMenuScreen(program.graphics);
    AnnounceMenu(program.console);
    program.lastMenuKey = program.console.WaitKey();
    switch (MenuActionFor(program.lastMenuKey)) {
      case MenuAction::Apply:
        RunQuestionnaire(program.console, program.graphics, program.files, program.output, program.record);
        // Back to graphics, cleared, for the menu.
        OpenGraphicsScreen(program);
        program.graphics.Clear();
        break;
      case MenuAction::Info:
        ShowInfoScreen(program.console, program.graphics);
        break;
      case MenuAction::Quit:
        RunFarewell(program.console, program.graphics);
        return;
      case MenuAction::Redraw:
        // Nothing is cleared: the next pass paints the same lines over themselves.
        break;
    }
  }
}

}  // namespace tyx
