/*
 * Opens a short-lived Wayland connection of its own, lets the registry listener set a flag if a
 * seat is announced, and closes it again before answering.
 */
#include "hosts/window/wayland_seat.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstring>

namespace tyx::window {

namespace {

// Runs once per announced global, inside the round trip; it only ever sets the flag, so later
// globals cannot clear a seat already found.
void NoteGlobal(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
                std::uint32_t /*version*/) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void ForgetGlobal(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

// Both slots are filled because libwayland calls through them without a null check.
constexpr wl_registry_listener kGlobals = {NoteGlobal, ForgetGlobal};

}  // namespace

WaylandSeat FindWaylandSeat() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return WaylandSeat::Unreachable;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kGlobals, &seat);
  // One round trip: the compositor announces all its globals at once.
  const bool answered = wl_display_roundtrip(display) >= 0;
  // The registry belongs to the connection, so it goes first.
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return WaylandSeat::Unreachable;
  return seat ? WaylandSeat::Offered : WaylandSeat::Missing;
}

}  // namespace tyx::window
