#pragma once
// The web host's public header, all the page's entry uses of it: the
// browser seam, the host, the live region's announcer and the report's
// files on the visitor's device.
#include "hosts/web/browser_page.h"
#include "hosts/web/page_announcer.h"
#include "hosts/web/page_file_system.h"
#include "hosts/web/web_host.h"
