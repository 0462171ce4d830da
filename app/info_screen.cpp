/*
 * Builds the page as data, each line paired with its y, so the same text can be drawn and also
 * handed to an observer as one string. ShowInfoScreen supplies the build's contact values, reports
 * the joined text once everything is drawn, and then blocks until a key is read.
 */
#include "app/info_screen.h"

#include <algorithm>

#include "app/build_settings.h"

namespace tyx {

// Lines within an item are 11 pixels apart and items 16; the heading stands 18 above the first
// item.
std::array<InfoLine, 12> InfoLines(std::string_view bbsNumber, std::string_view contact1Email,
                                   std::string_view contact2Email) {
  // Cut first, then padded: a 12-character number gains three spaces, a 20-character one loses its
  // last five.
  std::string number(bbsNumber.substr(0, std::min(bbsNumber.size(), kBbsNumberWidth)));
  number.resize(kBbsNumberWidth, ' ');
  return {{
      {72, " Okay,. do like this after you have answered the questions truly."},
      {90, "1.  Zip the generated file, APPLY.NFO, with some of your work into"},
      {101, "    an archive with the name: <your_handle_abbreviation-app.zip>."},
      {117, "2.  Upload the zip-file to :  DEEP WELL      " + number + " WHQ"},
      {128, "    if the upload is made at a BBS, you got to notify the SYSOP."},
      {139, "    OR to Hexfern^, Moonvale, or me z4rk (if your from europe). We"},
      {150, "    are in #TYX on the IRC almost every evening/night."},
      {161, "    OR you can e-mail it to Hexfern : " + std::string(contact1Email)},
      {172, "                         or to z4rk : " + std::string(contact2Email)},
      {188, "3.  Just sit around and wait, we will probably send you an e-mail"},
      {199, "    or send a message at some BBS or speak with you on the IRC."},
      {210, "    You will hear from us after about a week, depends on how we feel."},
  }};
}

void ShowInfoScreen(Console& console, GraphicsScreen& screen) {
  screen.Clear();
  screen.SetTextAlignment(kAlignLeft, kAlignBottom);
  screen.SetColour(9);
  std::string page;
  for (const InfoLine& line : InfoLines(kBuildBbsNumber, kBuildContact1Email, kBuildContact2Email)) {
    screen.DrawText(70, line.y, line.text);
    if (!page.empty()) page += '\n';
    page += line.text;
  }
  if (ProgramObserver* observer = console.presentation().observer) observer->TextShown(page);
  console.WaitKey();
  screen.Clear();
}

}  // namespace tyx
