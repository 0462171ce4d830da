/*
 * Pins the exact title text for a plain folder and for one holding control bytes.
 */
#include "hosts/window/saved_report_title.h"

#include <gtest/gtest.h>

namespace tyx::window {
namespace {

TEST(SavedReportTitle, SaysWhereWithTheFoldersOddBytesEscaped) {
  EXPECT_EQ(SavedReportTitle("TyX Apply", "apply.nfo", "/home/ada"), "TyX Apply (apply.nfo saved in /home/ada)");
  // ESC and BEL turn into visible hex text, while the UTF-8 pair C3 A5 passes unchanged.
  EXPECT_EQ(SavedReportTitle("TyX Apply", "apply.nfo", "/tmp/\x1b]0;x\x07\xC3\xA5"),
            "TyX Apply (apply.nfo saved in /tmp/\\x1b]0;x\\x07\xC3\xA5)");
}

}  // namespace
}  // namespace tyx::window
