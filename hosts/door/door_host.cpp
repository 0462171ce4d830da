#include "hosts/door/door_host.h"

#include <chrono>

#include "host_shared/line/descriptor_line.h"
#include "hosts/door/door_startup.h"
#include "hosts/door/telnet_line.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {

using namespace std::chrono_literals;

std::unique_ptr<LineTransport> Transport(const DoorHostSettings& settings) {
  switch (settings.line) {
    case DoorLine::Plain:
      break;
    case DoorLine::BoardSocket:
      return std::make_unique<TelnetLine>(settings.outputFd, TelnetLine::Negotiation::ByTheBoard);
    case DoorLine::TelnetServer:
      return std::make_unique<TelnetLine>(settings.outputFd, TelnetLine::Negotiation::ByTheDoor);
  }
  return std::make_unique<DescriptorLine>(settings.inputFd, settings.outputFd);
}

DoorStartupSettings StartupSettings(const DoorHostSettings& settings) {
  return {.screenRows = settings.screenRows,
          .charset = settings.charset,
          .lineTellsWindow = settings.line != DoorLine::Plain};
}

LineSettings DoorLineSettings(const DoorHostSettings& settings) {
  LineSettings line;
  // On a network line the bytes of one key may come apart by a little.
  line.escapeDelay = 100ms;
  line.leaveTimeout = 1s;
  line.stalledLine = settings.stalledLine;
  // A closed line shows as EPIPE from a write, never as a deadly signal.
  line.signals = {.brokenPipeAsError = true};
  line.logName = settings.logName;
  return line;
}

class DoorHost : public Host {
 public:
  explicit DoorHost(const DoorHostSettings& settings)
      : line_(Transport(settings)),
        watch_(settings.limits),
        engine_(*line_, DoorLineSettings(settings), [this, startup = StartupSettings(settings)](LineEngine& engine) {
          return StartDoorScreen(engine, startup, *line_);
        }) {
    engine_.SetWatch(&watch_);
  }

  Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) override {
    return engine_.PauseUntil(machine, deadlineMs);
  }
  Waited WaitForKey(Machine& machine) override { return engine_.WaitForKey(machine); }
  void Bell() override { engine_.Bell(); }
  void Finish(Machine& machine, int exitCode, const std::string& lastLine) override;

 private:
  std::unique_ptr<LineTransport> line_;
  LimitsWatch watch_;
  LineEngine engine_;
  bool finished_ = false;
};

void DoorHost::Finish(Machine& machine, int exitCode, const std::string& lastLine) {
  if (finished_) return;
  finished_ = true;
  try {
    if (TerminalScreen* screen = engine_.Screen()) {
      std::string out;
      screen->Update(machine, false, out);
      engine_.SendBeforeLeaving(out + "\x1B[0m");
    }
    if (exitCode != kExitQuit) {
      const std::string& why = engine_.EndReason().empty() ? lastLine : engine_.EndReason();
      engine_.Log(why + " (exit " + std::to_string(exitCode) + ")");
    }
    engine_.Release();
  } catch (...) {
    // Finishing must not throw; the process ends right after.
  }
}

}  // namespace

std::unique_ptr<Host> CreateDoorHost(const DoorHostSettings& settings) { return std::make_unique<DoorHost>(settings); }

}  // namespace tyx
