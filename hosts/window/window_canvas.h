#pragma once
// Where the window's picture is drawn: SDL's window surface, or a texture
// that an SDL renderer shows where the video driver has no window surface
// of its own (SDL's Wayland driver without framebuffer acceleration).
// Both take the picture as XRGB8888 rows of its 4:3 area.
#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/picture_presenter.h"

namespace tyx::window {

// The window cannot be drawn in; what() says why.
class CanvasError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The window's canvas is where the shared presenter draws (Begin, End).
class WindowCanvas : public picture::PictureSurface {
 public:
  // How the picture reaches the window, for the trace.
  virtual std::string Describe() const = 0;
  // Takes up the window's present size and returns it in pixels. Throws
  // CanvasError when the window can no longer be drawn.
  virtual picture::Size Resize() = 0;
  // Puts what was drawn on the screen: rows [first, end) of the area, or
  // everything with `all`.
  virtual void Show(picture::Rect area, int first, int end, bool all) = 0;
};

// The window's own surface; null, with `why` set, when the window has none.
std::unique_ptr<WindowCanvas> OpenSurfaceCanvas(SDL_Window* window, std::string& why);
// A streaming texture through any renderer SDL has for the window; null,
// with `why` set, when it has none.
std::unique_ptr<WindowCanvas> OpenRendererCanvas(SDL_Window* window, std::string& why);

// The window's surface where the video driver has one (X11), else a
// renderer (SDL's Wayland driver has no surface without framebuffer
// acceleration). A window that can be drawn in by neither is no window:
// throws HostUnavailable.
std::unique_ptr<WindowCanvas> OpenWindowCanvas(SDL_Window* window);

}  // namespace tyx::window
