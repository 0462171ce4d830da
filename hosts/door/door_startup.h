#pragma once
// The door's start, before the first picture: what the caller's terminal
// is asked and what is made of it. The size comes from the drop file, the
// telnet client (NAWS) or the terminal's answer, else 80x25; the character
// set from --charset, or, with auto, from the probe (see ScreenProbe) and
// the telnet terminal type. All the questions share one second, which an
// answering terminal ends early.
#include <optional>

#include "host_shared/line/line_engine.h"
#include "hosts/door/screen_probe.h"

namespace tyx {

class TelnetLine;

struct DoorStartupSettings {
  std::optional<int> screenRows;  // from the drop file
  CharsetChoice charset = CharsetChoice::Auto;
};

// `telnet` is the line when the door is a telnet server, else null.
ScreenSetup StartDoorScreen(LineEngine& engine, const DoorStartupSettings& settings, const TelnetLine* telnet);

}  // namespace tyx
