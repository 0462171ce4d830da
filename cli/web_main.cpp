// The program on a web page: one host for the page's whole life, and a new
// session each time the person starts the program again. The page's parts
// are assembled here and run as the executable's are (cli/assembly.h); the
// page's life and the functions its script calls are the web host's
// (hosts/web/page_functions.h).
#include <memory>

#include "app/build_settings.h"
#include "app/program_session.h"
#include "cli/assembly.h"
#include "hosts/web/web.h"
#include "questionnaire/report_format.h"

int main() {
  using namespace tyx;
  static web::BrowserPage page;
  // The page has no other output: the last words stay on its screen.
  static AssembledHost parts{std::make_unique<web::WebHost>(page),
                             std::make_unique<web::PageFileSystem>(page, kReportFileName, kBuildContact1Email),
                             std::make_unique<ConsoleOnlyOutput>()};
  web::RunPage(page, static_cast<web::WebHost&>(*parts.host),
               [](const Presentation& presentation) { RunAssembled(parts, presentation, ProgramEntry()); });
}
