#pragma once
// A machine with its console and graphics screen, driven by a key script
// through the headless host on the virtual clock, with a file system in memory.
#include <string>
#include <string_view>

#include "app/farewell.h"
#include "app/info_screen.h"
#include "app/main_menu.h"
#include "app/menu_screen.h"
#include "app/program_session.h"
#include "hosts/headless/headless_host.h"
#include "machine/console.h"
#include "machine/graphics_screen.h"
#include "machine/program_exit.h"
#include "questionnaire/dialogue.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/memory_output.h"

namespace tyx::testing {

inline HeadlessOptions ScriptOptions(std::string_view script) {
  HeadlessOptions options;
  options.script = ParseKeyScript(script);
  return options;
}

struct Rig {
  explicit Rig(std::string_view script = "") : host(ScriptOptions(script)) {}
  HeadlessHost host;
  MemoryFileSystem files;
  MemoryOutput output;
  ProgramSession session{host, files, output};
  Machine& machine = session.machine();
  Console& console = session.console();
  GraphicsScreen& graphics = session.graphics();
  Program& program = session.program();

  // The row of text cells as characters (row and columns from 1).
  std::string Row(int row, int firstColumn = 1, int lastColumn = 80) const {
    std::string text;
    for (int column = firstColumn; column <= lastColumn; ++column) {
      text.push_back(static_cast<char>(machine.text.At(column - 1, row - 1).ch));
    }
    return text;
  }
  std::uint8_t Attribute(int column, int row) const { return machine.text.At(column - 1, row - 1).attribute; }
};

// Runs f and returns the exit it ended with; fails the test if it returned.
template <typename F>
ProgramExit ExitOf(F&& f) {
  try {
    f();
  } catch (const ProgramExit& exit) {
    return exit;
  }
  return ProgramExit{-1, "did not end"};
}

}  // namespace tyx::testing
