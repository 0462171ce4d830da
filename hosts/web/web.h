#pragma once
// The web host's public header, all the page's assembly uses of it: the
// browser seam, the host, the report's files on the visitor's device, the
// page's life of sessions, and the first picture's module.
#include "hosts/web/browser_page.h"
#include "hosts/web/first_picture.h"
#include "hosts/web/page_file_system.h"
#include "hosts/web/page_functions.h"
#include "hosts/web/web_host.h"
