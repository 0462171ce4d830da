#pragma once
// The questionnaire: twelve questions on the 80x50 text screen, every prompt
// typed out, the answers into the record, then the report.
#include "machine/console.h"
#include "machine/file_system.h"
#include "machine/graphics_screen.h"
#include "machine/standard_output.h"
#include "questionnaire/application_record.h"

namespace tyx {

// Leaves the graphics screen (cleared and closed), asks every question into
// `record` and writes the report through `files`. Returns in the 80x50 text
// mode with the cursor at (1, 1); going back to graphics is the caller's.
void RunQuestionnaire(Console& console, GraphicsScreen& graphics, FileSystem& files, StandardOutput& output,
                      ApplicationRecord& record);

}  // namespace tyx
