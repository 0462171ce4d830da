#pragma once
// A host that drives the program by a key script on the virtual clock (the
// headless host) and at every blocking point paints the machine onto a
// terminal of a given size as the terminal host does, keeping the bytes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host_shared/terminal/terminal_screen.h"
#include "hosts/headless/headless_host.h"

namespace tyx::testing {

class RecordingHost : public Host {
 public:
  struct Paint {
    bool waitingForKey = false;
    std::uint64_t pauseMs = 0;  // the length of the pause it was painted for
    std::string bytes;
  };

  RecordingHost(std::string_view script, int columns = 80, int rows = 60, PainterOptions options = {})
      : inner_(Options(script)), screen_(columns, rows, std::move(options)) {}

  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override {
    Record(machine, false);
    paints_.back().pauseMs = deadlineMs - machine.clockMs;
    return inner_.PauseUntil(machine, deadlineMs);
  }
  Waited WaitForKey(Machine& machine) override {
    Record(machine, true);
    if (atWait) atWait(machine);
    return inner_.WaitForKey(machine);
  }
  void Finish(Machine&, int, const std::string&) override {}

  std::function<void(const Machine&)> atWait;  // called whenever the program waits for a key

  TerminalScreen& screen() { return screen_; }
  const std::vector<Paint>& paints() const { return paints_; }
  std::size_t TotalBytes() const {
    std::size_t total = 0;
    for (const Paint& paint : paints_) total += paint.bytes.size();
    return total;
  }

 private:
  static HeadlessOptions Options(std::string_view script) {
    HeadlessOptions options;
    options.script = ParseKeyScript(script);
    return options;
  }
  void Record(const Machine& machine, bool waitingForKey) {
    Paint paint{waitingForKey, 0, {}};
    screen_.Update(machine, waitingForKey, paint.bytes);
    paints_.push_back(std::move(paint));
  }

  HeadlessHost inner_;
  TerminalScreen screen_;
  std::vector<Paint> paints_;
};

}  // namespace tyx::testing
