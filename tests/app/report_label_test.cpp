// A report's own folder is labelled with the handle the report holds, read
// back exactly, whatever the handle's bytes; anything else gets no label.
#include "app/report_label.h"

#include <gtest/gtest.h>

#include "questionnaire/report_format.h"

namespace tyx {
namespace {

TEST(ReportFolderLabel, IsTheHandleOfAWholeReportAndNothingElse) {
  ApplicationRecord record{};
  record.handle = "Zark: the one ]";
  record.internetAccessKey = 'y';
  const std::string report = FormatReport(record);
  EXPECT_EQ(ReportFolderLabel("apply.nfo", report), "Zark: the one ]");
  EXPECT_EQ(ReportFolderLabel("apply.nfo", report.substr(0, report.size() - 1)), "");  // not all there
  EXPECT_EQ(ReportFolderLabel("apply.nfo", ""), "");
  EXPECT_EQ(ReportFolderLabel("notes.txt", report), "");
}

}  // namespace
}  // namespace tyx
