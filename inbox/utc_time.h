#pragma once
// Times as the inbox shows and exports them, in UTC: the same for every
// member wherever they are, and never a question of the machine's zone.
#include <string>

#include "inbox/applications.h"

namespace tyx::inbox {

// "2026-12-17T10:15:02Z" (ISO 8601), for the exports.
std::string IsoTime(UnixSeconds seconds);

// "2026-12-17 10:15", for the screens and the command line.
std::string ShortTime(UnixSeconds seconds);

}  // namespace tyx::inbox
