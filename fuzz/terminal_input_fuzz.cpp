// Raw bytes as a terminal sends them, through the terminal host's decoder:
// whatever arrives becomes well-formed PC key presses or nothing. Inputs of
// odd length are read in a multibyte set other than UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/terminal/terminal_input.h"

// A lone Esc at the end of an input would otherwise wait out the escape delay.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ESCDELAY", "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const char* characterSet = size % 2 ? "GB18030" : "UTF-8";
  for (const tyx::TerminalInput& input : tyx::DecodeTerminalInput(bytes, "xterm-256color", characterSet)) {
    if (input.kind == tyx::TerminalInput::Kind::Key && input.key.scanCode && input.key.code != 0) std::abort();
  }
  return 0;
}
