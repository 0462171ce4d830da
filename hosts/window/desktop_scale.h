#pragma once
// How much an X11 desktop enlarges what it shows: GTK's GDK_SCALE (a whole
// number) when it is set, else the X resource Xft.dpi over 96. A Wayland
// compositor tells SDL its output scale itself; X11 tells nobody, so the
// window asks.
#include <optional>
#include <string_view>

namespace tyx::window {

// The scale from GDK_SCALE's value and the X resources' text (either may be
// missing); 1 when neither gives a usable one.
double DesktopScaleFrom(std::optional<std::string_view> gdkScale, std::optional<std::string_view> resources);

// The scale of the X display in DISPLAY, from GDK_SCALE and its resources.
double X11DesktopScale();

}  // namespace tyx::window
