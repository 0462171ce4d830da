// Until the questionnaire, the instructions page and the farewell exist,
// their menu entries only redraw the menu and Quit ends the loop.
#include "app/program.h"

namespace tyx {

void RunQuestionnaire(Program&) {}
void ShowInfoScreen(Program&) {}
void RunFarewell(Program& program) { program.graphics.Close(); }

}  // namespace tyx
