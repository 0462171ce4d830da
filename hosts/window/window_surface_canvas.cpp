// The picture drawn straight into the window's surface: no GPU, and only
// the rows that changed are sent to the window.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/window/window_canvas.h"

namespace tyx::window {

namespace {

class SurfaceCanvas : public WindowCanvas {
 public:
  SurfaceCanvas(SDL_Window* window, SDL_Surface* surface) : window_(window), surface_(surface) {}

  std::string Describe() const override { return "the window surface"; }

  picture::Size Resize() override {
    // The surface is the window's until the next resize; this asks for the new one.
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) throw CanvasError(std::string("the window has no surface to draw in: ") + SDL_GetError());
    return {surface_->w, surface_->h};
  }

  Pixels Begin(picture::Rect area, bool whole) override {
    SDL_Surface* surface = surface_;
    if (whole) {
      // Black bars beside or above and below the 4:3 picture.
      const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
      const SDL_Rect bars[4] = {
          {0, 0, surface->w, area.y},
          {0, area.y + area.height, surface->w, surface->h - area.y - area.height},
          {0, area.y, area.x, area.height},
          {area.x + area.width, area.y, surface->w - area.x - area.width, area.height},
      };
      for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
      }
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return {};
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
      return {reinterpret_cast<std::uint32_t*>(TopLeft(area)), static_cast<std::size_t>(surface->pitch) / 4};
    }
    // Any other format takes the rows through a buffer of the area.
    staging_.resize(static_cast<std::size_t>(area.width) * area.height);
    return {staging_.data(), static_cast<std::size_t>(area.width)};
  }

  void End(picture::Rect area, int first, int end) override {
    SDL_Surface* surface = surface_;
    if (surface->format->format != SDL_PIXELFORMAT_RGB888 && end > first) {
      SDL_ConvertPixels(area.width, end - first, SDL_PIXELFORMAT_RGB888,
                        staging_.data() + static_cast<std::size_t>(first) * area.width, area.width * 4,
                        surface->format->format, TopLeft(area) + static_cast<std::ptrdiff_t>(first) * surface->pitch,
                        surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }

  void Show(picture::Rect area, int first, int end, bool all) override {
    if (all) {
      SDL_UpdateWindowSurface(window_);
    } else if (end > first && area.width > 0) {
      const SDL_Rect changed{area.x, area.y + first, area.width, end - first};
      SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    }
  }

 private:
  Uint8* TopLeft(picture::Rect area) const {
    return static_cast<Uint8*>(surface_->pixels) + static_cast<std::ptrdiff_t>(area.y) * surface_->pitch +
           static_cast<std::ptrdiff_t>(area.x) * surface_->format->BytesPerPixel;
  }

  SDL_Window* window_;
  SDL_Surface* surface_;
  std::vector<std::uint32_t> staging_;  // for window formats other than XRGB8888
};

}  // namespace

std::unique_ptr<WindowCanvas> OpenSurfaceCanvas(SDL_Window* window, std::string& why) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) {
    why = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<SurfaceCanvas>(window, surface);
}

}  // namespace tyx::window
