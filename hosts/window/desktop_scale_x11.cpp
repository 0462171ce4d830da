// The X display's scale, read over a connection of its own before the
// window opens (SDL's own connection is reached only through a window).
#include <X11/Xlib.h>

#include <cstdlib>

#include "hosts/window/desktop_scale.h"

namespace tyx::window {

double X11DesktopScale() {
  const char* gdkScale = std::getenv("GDK_SCALE");
  std::optional<std::string_view> gdk;
  if (gdkScale && *gdkScale) gdk = gdkScale;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return DesktopScaleFrom(gdk, std::nullopt);
  const char* resources = XResourceManagerString(display);
  const double scale = DesktopScaleFrom(gdk, resources ? std::optional<std::string_view>(resources) : std::nullopt);
  XCloseDisplay(display);
  return scale;
}

}  // namespace tyx::window
