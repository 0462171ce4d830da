// The layers hold: no file includes a header of a layer above its own, and
// the portable layers include no operating-system headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/layers/layer_rules.h"

namespace tyx::layers {
namespace {

namespace fs = std::filesystem;

std::string Describe(const std::vector<Violation>& violations) {
  std::string text;
  for (const Violation& v : violations) {
    text += v.file + ":" + std::to_string(v.line) + ": includes \"" + v.include + "\": " + v.why + "\n";
  }
  return text;
}

TEST(Layers, NoFileIncludesAHeaderOfAHigherLayer) {
  const std::vector<Violation> violations = CheckLayers(TYX_SOURCE_ROOT, ProjectRooms());
  EXPECT_TRUE(violations.empty()) << Describe(violations);
}

// A small tree with the faults the check is for: the questionnaire reaching
// up into the program, a host into another host, into the program or into
// the questionnaire (the program is assembled in cli/, never by a host), the
// machine into a host or into a part the hosts share, and a portable layer
// using POSIX.
TEST(Layers, UpwardIncludesAndOperatingSystemHeadersInPortableCodeAreFound) {
  const fs::path root = fs::temp_directory_path() / ("tyx-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  const auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("machine/console.h", "#pragma once\n#include <string>\n");
  write("machine/machine.cpp", "#include \"machine/console.h\"\n#include \"hosts/window/window_host.h\"\n");
  write("machine/frame.cpp", "#include \"host_shared/picture/picture_scaler.h\"\n");
  write("questionnaire/dialogue.cpp", "#include \"questionnaire/type_out.h\"\n#include \"app/program.h\"\n");
  write("app/program.h", "#include \"questionnaire/dialogue.h\"\n#include \"machine/console.h\"\n");
  write("app/farewell.cpp", "#include <unistd.h>\n");
  write("hosts/door/door_host.cpp", "#include \"hosts/terminal/terminal_input.h\"\n#include <unistd.h>\n");
  write("hosts/terminal/terminal_host.cpp", "#include \"host_shared/terminal/terminal_screen.h\"\n");
  write("hosts/door/door_run.cpp", "#include \"hosts/door/door_host.h\"\n#include \"app/program_session.h\"\n");
  write("hosts/web/page_file_system.cpp",
        "#include \"host_shared/posix/process_output.h\"\n#include \"questionnaire/report_format.h\"\n");
  write("cli/main.cpp", "#include \"app/program_session.h\"\n#include \"hosts/door/door_run.h\"\n");
  write("tests/anything_test.cpp", "#include \"hosts/window/window_host.h\"\n");

  const std::vector<Violation> violations = CheckLayers(root, ProjectRooms());
  std::vector<std::string> found;
  for (const Violation& v : violations) found.push_back(v.file + " " + v.include);
  EXPECT_EQ(found, (std::vector<std::string>{
                       "app/farewell.cpp unistd.h",
                       "hosts/door/door_host.cpp hosts/terminal/terminal_input.h",
                       "hosts/door/door_run.cpp app/program_session.h",
                       "hosts/web/page_file_system.cpp questionnaire/report_format.h",
                       "machine/frame.cpp host_shared/picture/picture_scaler.h",
                       "machine/machine.cpp hosts/window/window_host.h",
                       "questionnaire/dialogue.cpp app/program.h",
                   }))
      << Describe(violations);
  fs::remove_all(root);
}

// The inbox's rooms: its portable screens reach neither its database nor
// SQLite, the database not the collectors, and no host the inbox.
TEST(Layers, TheInboxsScreensStayPortableAndBelowItsDatabaseAndCollectors) {
  const fs::path root = fs::temp_directory_path() / ("tyx-layers-inbox-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  const auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("inbox/list_view.cpp", "#include \"inbox/inbox_state.h\"\n#include <sqlite3.h>\n");
  write("inbox/inbox_keys.cpp", "#include \"inbox/store/inbox_store.h\"\n#include \"app/program.h\"\n");
  write("inbox/store/inbox_store.cpp", "#include <sqlite3.h>\n#include \"inbox/collect/collector.h\"\n");
  write("inbox/collect/collector.cpp", "#include <archive.h>\n#include \"inbox/store/inbox_store.h\"\n");
  write("hosts/door/door_host.cpp", "#include \"inbox/inbox_program.h\"\n");
  write("cli/inbox/inbox_main.cpp", "#include \"inbox/collect/collector.h\"\n#include \"cli/host_registry.h\"\n");

  const std::vector<Violation> violations = CheckLayers(root, ProjectRooms());
  std::vector<std::string> found;
  for (const Violation& v : violations) found.push_back(v.file + " " + v.include);
  EXPECT_EQ(found, (std::vector<std::string>{
                       "hosts/door/door_host.cpp inbox/inbox_program.h",
                       "inbox/inbox_keys.cpp inbox/store/inbox_store.h",
                       "inbox/inbox_keys.cpp app/program.h",
                       "inbox/list_view.cpp sqlite3.h",
                       "inbox/store/inbox_store.cpp inbox/collect/collector.h",
                   }))
      << Describe(violations);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tyx::layers
