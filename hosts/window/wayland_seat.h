#pragma once
// What a Wayland compositor offers for keys, asked before SDL's Wayland
// driver starts: the driver crashes while starting on a compositor without
// an input seat (a headless one).
#include <string>

namespace tyx::window {

enum class WaylandSeat {
  Offered,
  Missing,      // the compositor runs without any input seat
  Unreachable,  // no compositor answers at WAYLAND_DISPLAY
};

WaylandSeat FindWaylandSeat();

}  // namespace tyx::window
