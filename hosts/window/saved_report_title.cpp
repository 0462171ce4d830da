/*
 * Joins the window title from its parts, escaping the name and folder but not `title`.
 */
#include "hosts/window/saved_report_title.h"

#include "machine/escaped_text.h"

namespace tyx::window {

std::string SavedReportTitle(const std::string& title, const std::string& name, const std::string& folder) {
  return title + " (" + EscapedText(name) + " saved in " + EscapedText(folder) + ")";
}

}  // namespace tyx::window
