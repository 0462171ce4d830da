// The program on a web page: one host for the page's whole life, and a new
// session each time the person starts the program again. The page's parts
// are assembled here and run as the executable's are (cli/assembly.h).
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "app/build_settings.h"
#include "app/program_session.h"
#include "cli/assembly.h"
#include "questionnaire/report_format.h"
#include "hosts/web/web.h"

namespace {

using namespace tyx;
using namespace tyx::web;

struct WebApp {
  BrowserPage page;
  PageAnnouncer announcer{page};
  // The page has no other output: the last words stay on its screen.
  AssembledHost parts{std::make_unique<WebHost>(page),
                      std::make_unique<PageFileSystem>(page, kReportFileName, kBuildContact1Email),
                      std::make_unique<ConsoleOnlyOutput>()};
  WebHost& host = static_cast<WebHost&>(*parts.host);
};

// The page's events reach the program through the functions below, which
// the page calls by name; this is the one object they find it through.
WebApp* app = nullptr;

// The modifier bits the page sends with a key.
enum : int { kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16, kComposing = 32 };

}  // namespace

extern "C" {

// A key went down; 1 when the page should take it (preventDefault).
EMSCRIPTEN_KEEPALIVE int tyx_web_key_down(const char* key, const char* code, int modifiers) {
  if (!app) return 0;
  web::KeyDown down;
  down.key = key;
  down.code = code;
  down.shift = modifiers & kShift;
  down.ctrl = modifiers & kCtrl;
  down.alt = modifiers & kAlt;
  down.meta = modifiers & kMeta;
  down.altGraph = modifiers & kAltGraph;
  down.composing = modifiers & kComposing;
  return app->host.KeyWentDown(down) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tyx_web_text(const char* utf8) {
  if (app) app->host.Text(utf8);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_break() {
  if (app) app->host.Break();
}

EMSCRIPTEN_KEEPALIVE void tyx_web_resize(int width, int height) {
  if (app) app->host.Resize(width, height);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_view(int columns) {
  if (app) app->host.SetView(columns);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_visibility(int hidden) {
  if (app) app->host.SetHidden(hidden != 0);
}

// The page's look choice: 1 a monitor's, 0 sharp.
EMSCRIPTEN_KEEPALIVE void tyx_web_look(int monitor) {
  if (app) app->host.SetLook(monitor ? picture::Look::Monitor : picture::Look::Sharp);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_restart() {
  if (app) app->host.Restart();
}

// For the page's tests: what the screen says, and the program's clock.
EMSCRIPTEN_KEEPALIVE const char* tyx_web_screen_text() {
  static std::string text;
  text = app ? app->host.ScreenText() : std::string();
  return text.c_str();
}

// For the page's tests: the window onto the text screen (columns << 8 | rows), 0 for none.
EMSCRIPTEN_KEEPALIVE int tyx_web_view_shown() {
  if (!app) return 0;
  const auto view = app->host.View();
  return view ? view->columns << 8 | view->rows : 0;
}

EMSCRIPTEN_KEEPALIVE double tyx_web_program_ms() { return app ? static_cast<double>(app->host.ProgramMs()) : 0; }

}  // extern "C"

int main() {
  static WebApp web;
  app = &web;
  web.page.Start();
  for (;;) {
    web.host.BeginSession();
    web.announcer.Reset();
    Presentation presentation;
    presentation.reducedMotion = web.page.PrefersReducedMotion();
    presentation.observer = &web.announcer;
    RunAssembled(web.parts, presentation, ProgramEntry());
    web.host.WaitForRestart();
  }
}
