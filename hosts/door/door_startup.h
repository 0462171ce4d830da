#pragma once
// The door's start, before the first picture: what the caller's terminal
// is asked and what is made of it. The size comes from the drop file, the
// line (telnet's NAWS) or the terminal's answer, else 80x25; the character
// set from --charset, or, with auto, from the probe (see ScreenProbe). All
// the questions share one second, which an answering terminal ends early.
#include <optional>

#include "host_shared/line/line_engine.h"
#include "host_shared/line/line_transport.h"
#include "hosts/door/screen_probe.h"

namespace tyx {

// The screen a caller gets when nothing says otherwise.
inline constexpr int kDefaultColumns = 80;
inline constexpr int kDefaultRows = 25;

struct DoorStartupSettings {
  std::optional<int> screenRows;  // from the drop file
  CharsetChoice charset = CharsetChoice::Auto;
  // The line's own word on the window (a telnet client's NAWS) counts; a
  // board's terminal device has the board's size, not the caller's.
  bool lineTellsWindow = false;
};

ScreenSetup StartDoorScreen(LineEngine& engine, const DoorStartupSettings& settings, const LineTransport& line);

// The caller's screen from their terminal's answer to where the cursor
// stops when sent to 255;255 (from 0); 80x25 without one, and for a side
// the answer puts beyond that.
CellSize CallerScreenSize(std::optional<CellPosition> answer);

}  // namespace tyx
