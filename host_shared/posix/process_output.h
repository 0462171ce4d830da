#pragma once
// The process's own standard output, for the program's last words.
#include <string_view>

#include "machine/standard_output.h"

namespace tyx {

class ProcessOutput : public StandardOutput {
 public:
  // onConsole: the host's screen is where standard output shows (a
  // terminal host on its own terminal, a door caller's line).
  explicit ProcessOutput(bool onConsole = false) : onConsole_(onConsole) {}

  bool OnConsole() const override { return onConsole_; }
  void Write(std::string_view text) override;
  bool SameAsStandardError() const override;

 private:
  bool onConsole_;
};

}  // namespace tyx
