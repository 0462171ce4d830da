#pragma once
// What a report's own folder is labelled with, where a host gives every
// finished application a folder of its own (the door with no board): the
// applicant's handle, read back from the report as written.
#include <string>
#include <string_view>

namespace tyx {

// The handle of the report `bytes` put in place as `fileName`; empty for
// another file or for bytes that are not a whole report.
std::string ReportFolderLabel(const std::string& fileName, std::string_view bytes);

}  // namespace tyx
