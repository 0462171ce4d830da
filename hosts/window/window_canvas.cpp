/*
 * Tries the window's own surface first and a renderer second, keeping each one's reason for
 * failing so that the exception can report both.
 */
#include "hosts/window/window_canvas.h"

#include "machine/host.h"

namespace tyx::window {

std::unique_ptr<WindowCanvas> OpenWindowCanvas(SDL_Window* window) {
  std::string noSurface;
  std::string noRenderer;
  if (auto canvas = OpenSurfaceCanvas(window, noSurface)) return canvas;
  if (auto canvas = OpenRendererCanvas(window, noRenderer)) return canvas;
  throw HostUnavailable("cannot draw in the window: it has no surface (" + noSurface + ") and no renderer (" +
                        noRenderer + ")");
}

}  // namespace tyx::window
