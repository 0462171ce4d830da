// Raw bytes as a terminal sends them, through the terminal host's decoding
// (the shared decoder taught the terminal type's keys): whatever arrives
// becomes well-formed PC key presses or nothing. Inputs of odd length are
// read as a VT100's in a multibyte set other than UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/terminal/terminal_type.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool odd = size % 2 != 0;
  for (const tyx::TerminalEvent& event :
       tyx::DecodeTerminalInput(bytes, odd ? "vt100" : "xterm-256color", odd ? "GB18030" : "UTF-8")) {
    if (event.kind == tyx::TerminalEvent::Kind::Key && event.key.scanCode && event.key.code != 0) std::abort();
  }
  return 0;
}
