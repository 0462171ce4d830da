#pragma once
// The process's standard output, as the program's last words need it: a
// seam of its own, apart from the file system and the host. The assembly
// of the program (cli/) decides what it is for each host.
#include <string_view>

namespace tyx {

class StandardOutput {
 public:
  virtual ~StandardOutput() = default;

  // The console is the very screen standard output shows (a terminal host
  // on its own terminal, a door caller's screen, the web page): then the
  // program's last words belong on the console, not on standard output.
  virtual bool OnConsole() const = 0;

  // Writes text to standard output; a failure loses it quietly (the line
  // also reaches standard error through the host's Finish).
  virtual void Write(std::string_view text) = 0;

  // Standard error is the same terminal, file or pipe as standard output,
  // so a line written to one already shows on the other.
  virtual bool SameAsStandardError() const = 0;
};

// Where the console is all the output there is (the web page): the last
// words stay on it.
class ConsoleOnlyOutput : public StandardOutput {
 public:
  bool OnConsole() const override { return true; }
  void Write(std::string_view) override {}
  bool SameAsStandardError() const override { return false; }
};

}  // namespace tyx
