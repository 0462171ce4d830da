#pragma once
// A key script read from a file, bounded: a huge or endless file (a device,
// a pipe that never ends) is refused once it passes the limit, without
// reading or keeping the rest.
#include <string>

namespace tyx {

// The file's bytes. Throws KeyScriptError naming the file (quoted safely)
// and why it cannot be used: it cannot be read, or it holds more than
// kKeyScriptMaxBytes.
std::string ReadKeyScriptFile(const std::string& path);

}  // namespace tyx
