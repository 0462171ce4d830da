// The key-script parser takes any bytes: it returns tokens or throws
// KeyScriptError, and every token it returns is well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/headless/key_script.h"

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
  } catch (const tyx::KeyScriptError&) {
  }
  return 0;
}
