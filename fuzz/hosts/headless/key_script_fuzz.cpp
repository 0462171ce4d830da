// The key-script parser takes any bytes: it returns tokens or throws
// KeyScriptError, every token it returns is well formed, and every message
// it gives is safe to print: no control byte of the script gets through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/headless/key_script.h"
#include "machine/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  try {
    for (const tyx::ScriptToken& token : tyx::ParseKeyScript(script)) {
      if (token.kind == tyx::ScriptToken::Kind::Snap &&
          (token.snapName.empty() || token.snapName.find('/') != std::string::npos || token.snapName[0] == '.')) {
        std::abort();  // a snapshot name must never leave its folder
      }
      if (token.key.scanCode && token.key.code != 0) std::abort();
    }
  } catch (const tyx::KeyScriptError& error) {
    const std::string_view message(error.what());
    for (std::size_t pos = 0; pos < message.size();) {
      char32_t cp = 0;
      if (!tyx::DecodeUtf8(message, pos, cp)) std::abort();  // not text
      if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) std::abort();  // would act on the user's terminal
    }
  }
  return 0;
}
