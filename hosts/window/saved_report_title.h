#pragma once
// The window's title once the report is saved: started from a desktop
// entry, nothing else tells the applicant which folder apply.nfo is in.
#include <string>

namespace tyx::window {

// "TyX Apply (apply.nfo saved in FOLDER)", the folder's unprintable bytes
// escaped.
std::string SavedReportTitle(const std::string& title, const std::string& name, const std::string& folder);

}  // namespace tyx::window
