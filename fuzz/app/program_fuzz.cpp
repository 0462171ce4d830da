// The whole program fed with arbitrary key codes: the menu, the line
// editor, the questionnaire, the instructions page and the farewell. Each
// byte is one key, except that 0 starts a pair: 0 then s is the extended
// key with scan code s, and 0 then 0 is Ctrl-Break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/program_session.h"
#include "hosts/headless/headless_host.h"
#include "machine/program_exit.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/memory_output.h"

namespace {

std::vector<tyx::ScriptToken> Keys(const std::uint8_t* data, std::size_t size) {
  std::vector<tyx::ScriptToken> tokens;
  for (std::size_t i = 0; i < size; ++i) {
    tyx::ScriptToken token;
    if (data[i] != 0) {
      token.key = tyx::KeyPress::Plain(data[i]);
    } else if (i + 1 < size && data[i + 1] != 0) {
      token.key = tyx::KeyPress::Extended(data[++i]);
    } else {
      token.kind = tyx::ScriptToken::Kind::Break;
      ++i;
    }
    tokens.push_back(token);
  }
  return tokens;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tyx::HeadlessOptions options;
  options.script = Keys(data, size);
  tyx::HeadlessHost host(std::move(options));
  tyx::testing::MemoryFileSystem files;
  tyx::testing::MemoryOutput output;
  tyx::ProgramSession session(host, files, output);
  const int code = session.Run();
  const tyx::Machine& machine = session.machine();

  Check(code == tyx::kExitQuit || code == tyx::kExitBreak || code == tyx::kExitScriptEnded);
  // The screen stays valid: the cursor on it, every pixel one of 16 colours.
  const tyx::TextScreen& text = machine.text;
  Check(text.cursorColumn >= 0 && text.cursorColumn < text.Columns());
  Check(text.cursorRow >= 0 && text.cursorRow < text.Rows());
  Check(text.Rows() == machine.TextRows() || machine.InGraphics());
  for (const std::uint8_t pixel : machine.pixels.Pixels()) Check(pixel < 16);
  // A report, once written, is whole: 22 lines, each ended by CR LF, and
  // nothing else is left in the folder.
  const auto report = files.entries.find("apply.nfo");
  if (report != files.entries.end()) {
    const std::string& bytes = report->second.bytes;
    std::size_t lines = 0;
    for (std::size_t at = bytes.find("\r\n", 0); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    Check(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
    Check(lines >= 22);  // an answer or the Y/N key may hold CR LF bytes of its own
    Check(bytes.rfind(" z4rk^tyx.. (yeah, I know it sucks)\r\n") == bytes.size() - 37);
  }
  Check(files.entries.size() <= 1);
  return 0;
}
