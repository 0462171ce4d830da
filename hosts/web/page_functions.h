#pragma once
// The page's whole life, and the functions its script calls by name
// (page_functions.cpp): keys, text, the canvas's size, visibility, Start
// again. The program is the assembly's (cli/web_main.cpp): it hands the
// page its host and what runs one session on it.
#include "hosts/web/browser_page.h"
#include "hosts/web/web_host.h"
#include "machine/presentation.h"

namespace tyx::web {

// Runs one session of the program with the presentation the page asks for
// (the live region's observer, reduced motion).
using PageSession = void (*)(const Presentation& presentation);

// Starts listening to the page and runs a session, then another each time
// the person starts the program again, for the page's whole life. The
// page's functions reach `host` from here on.
[[noreturn]] void RunPage(BrowserPage& page, WebHost& host, PageSession session);

}  // namespace tyx::web
