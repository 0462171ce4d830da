// The picture through an SDL renderer: scaled on the CPU as everywhere,
// kept whole in a streaming texture of the 4:3 area's size that takes only
// the rows that changed, and copied to the window pixel for pixel between
// black bars. For video drivers whose windows have no surface.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/window/window_canvas.h"

namespace tyx::window {

namespace {

class RendererCanvas : public WindowCanvas {
 public:
  explicit RendererCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~RendererCanvas() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  std::string Describe() const override {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    return std::string("the ") + (info.name ? info.name : "unnamed") + " renderer";
  }

  picture::Size Resize() override {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
      throw CanvasError(std::string("the window's renderer has no size: ") + SDL_GetError());
    }
    return {width, height};
  }

  Pixels Begin(picture::Rect area, bool /*whole: every frame is drawn whole*/) override {
    if (!texture_ || textureSize_ != picture::Size{area.width, area.height}) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, area.width,
                                   area.height);
      if (!texture_) throw CanvasError(std::string("the window's renderer has no texture: ") + SDL_GetError());
      textureSize_ = {area.width, area.height};
    }
    staging_.resize(static_cast<std::size_t>(area.width) * area.height);
    return {staging_.data(), static_cast<std::size_t>(area.width)};
  }

  void End(picture::Rect area, int first, int end) override {
    if (end <= first) return;
    const SDL_Rect rows{0, first, area.width, end - first};
    SDL_UpdateTexture(texture_, &rows, staging_.data() + static_cast<std::size_t>(first) * area.width,
                      area.width * 4);
  }

  void Show(picture::Rect area, int /*first*/, int /*end*/, bool /*all*/) override {
    // A renderer's frame is drawn whole each time: what a swap leaves in the
    // back buffer is undefined.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) {
      const SDL_Rect where{area.x, area.y, area.width, area.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &where);
    }
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  picture::Size textureSize_;
  std::vector<std::uint32_t> staging_;  // the whole scaled picture
};

}  // namespace

std::unique_ptr<WindowCanvas> OpenRendererCanvas(SDL_Window* window, std::string& why) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) {
    why = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<RendererCanvas>(renderer);
}

}  // namespace tyx::window
