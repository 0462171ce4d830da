/*
 * Graphics closes before the text mode is set, and the credit stands between two fixed pauses
 * before mode 3 replaces it.
 */
#include "app/farewell.h"

#include "questionnaire/type_out.h"

namespace tyx {

void RunFarewell(Console& console, GraphicsScreen& graphics) {
  graphics.Close();
  console.SetTextMode(259);
  console.ClearScreen();
  console.Pause(1600);
  TypeOut(console, "  dRUb/TYX '96", 9);
  console.Pause(2000);
  console.SetTextMode(3);
}

}  // namespace tyx
