// The page's side of the program: the functions the page's script calls by
// name (page.js), and the page's life of sessions.
#include "hosts/web/page_functions.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "hosts/web/page_announcer.h"
#include "hosts/web/web_keys.h"

namespace tyx::web {

namespace {

// The page's events reach the program through the functions below, which
// the page calls by name; this is the one object they find it through.
WebHost* running = nullptr;

}  // namespace

void RunPage(BrowserPage& page, WebHost& host, PageSession session) {
  PageAnnouncer announcer(page);
  running = &host;
  page.Start();
  for (;;) {
    host.BeginSession();
    announcer.Reset();
    Presentation presentation;
    presentation.reducedMotion = page.PrefersReducedMotion();
    presentation.observer = &announcer;
    session(presentation);
    host.WaitForRestart();
  }
}

}  // namespace tyx::web

using tyx::web::running;

extern "C" {

// A key went down; 1 when the page should take it (preventDefault).
EMSCRIPTEN_KEEPALIVE int tyx_web_key_down(const char* key, const char* code, int modifiers) {
  if (!running) return 0;
  return running->KeyWentDown(tyx::web::KeyDownFrom(key, code, modifiers)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tyx_web_text(const char* utf8) {
  if (running) running->Text(utf8);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_compose(const char* utf8) {
  if (running) running->Compose(utf8);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_pan(int dx, int dy) {
  if (running) running->Pan(dx, dy);
}

// A tap on the canvas at device pixel x, y; 1 when it pressed a menu item's key.
EMSCRIPTEN_KEEPALIVE int tyx_web_tap(int x, int y) { return running && running->Tap(x, y) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void tyx_web_break() {
  if (running) running->Break();
}

EMSCRIPTEN_KEEPALIVE void tyx_web_resize(int width, int height) {
  if (running) running->Resize(width, height);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_view(int columns) {
  if (running) running->SetView(columns);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_visibility(int hidden) {
  if (running) running->SetHidden(hidden != 0);
}

// The page's look choice: 1 a monitor's, 0 sharp.
EMSCRIPTEN_KEEPALIVE void tyx_web_look(int monitor) {
  if (running) running->SetLook(monitor ? tyx::picture::Look::Monitor : tyx::picture::Look::Sharp);
}

EMSCRIPTEN_KEEPALIVE void tyx_web_restart() {
  if (running) running->Restart();
}

// For the page's tests: what the screen says (with the word being
// composed, when `composed`), and the program's clock.
EMSCRIPTEN_KEEPALIVE const char* tyx_web_screen_text(int composed) {
  static std::string text;
  text = running ? running->ScreenText(composed != 0) : std::string();
  return text.c_str();
}

// For the page's tests: the window onto the screen the canvas shows (in
// cells) and where it lies on the canvas (device pixels), as JSON; its
// window's fields are 0 when it shows the whole picture.
EMSCRIPTEN_KEEPALIVE const char* tyx_web_view_shown() {
  static char json[160];
  if (!running) return "null";
  const auto view = running->View().value_or(tyx::picture::TextWindow{});
  const tyx::picture::Rect area = running->ViewArea();
  std::snprintf(json, sizeof json,
                R"({"column":%d,"row":%d,"columns":%d,"rows":%d,"x":%d,"y":%d,"width":%d,"height":%d})", view.column,
                view.row, view.columns, view.rows, area.x, area.y, area.width, area.height);
  return json;
}

EMSCRIPTEN_KEEPALIVE double tyx_web_program_ms() { return running ? static_cast<double>(running->ProgramMs()) : 0; }

}  // extern "C"
