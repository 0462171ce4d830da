#pragma once
// Standard output in memory, for the tests of the program's last words.
#include <string>
#include <string_view>

#include "machine/standard_output.h"

namespace tyx::testing {

class MemoryOutput : public StandardOutput {
 public:
  explicit MemoryOutput(bool onConsole = false, bool sameAsStandardError = false)
      : onConsole_(onConsole), sameAsStandardError_(sameAsStandardError) {}

  bool OnConsole() const override { return onConsole_; }
  void Write(std::string_view more) override { text.append(more); }
  bool SameAsStandardError() const override { return sameAsStandardError_; }

  std::string text;  // all that was written

 private:
  bool onConsole_;
  bool sameAsStandardError_;
};

}  // namespace tyx::testing
