#include "hosts/web/canvas_surface.h"

#include <algorithm>

namespace tyx::web {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Canvas sizes beyond this are drawn no larger (browsers refuse bigger ones).
constexpr int kLargestSide = 16384;

}  // namespace

picture::Size CanvasSize(int width, int height) {
  return {std::clamp(width, 0, kLargestSide), std::clamp(height, 0, kLargestSide)};
}

bool CanvasPixels::Resize(int width, int height) {
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  const auto h = static_cast<std::size_t>(std::max(height, 0));
  if (data_ && w == width_ && h == height_) return false;
  data_.reset(new std::uint32_t[std::max<std::size_t>(w * h, 1)]);
  width_ = w;
  height_ = h;
  return true;
}

CanvasSurface::Pixels CanvasSurface::Begin(picture::Rect area, bool whole) {
  const bool fresh = pixels_.Resize(width_, height_);
  std::uint32_t* pixels = pixels_.data();
  const std::size_t w = pixels_.width();
  const std::size_t h = pixels_.height();
  if (fresh && !whole) {
    // New pixels that only some rows will be drawn into: all black first.
    std::fill(pixels, pixels + w * h, kOpaqueBlack);
  } else if (whole) {
    // Only the bars beside and around the picture: its own pixels are all
    // written next.
    const auto left = std::min(w, static_cast<std::size_t>(std::max(area.x, 0)));
    const auto top = std::min(h, static_cast<std::size_t>(std::max(area.y, 0)));
    const std::size_t right = std::min(w, left + static_cast<std::size_t>(std::max(area.width, 0)));
    const std::size_t bottom = std::min(h, top + static_cast<std::size_t>(std::max(area.height, 0)));
    std::fill(pixels, pixels + top * w, kOpaqueBlack);
    for (std::size_t row = top; row < bottom; ++row) {
      std::fill(pixels + row * w, pixels + row * w + left, kOpaqueBlack);
      std::fill(pixels + row * w + right, pixels + (row + 1) * w, kOpaqueBlack);
    }
    std::fill(pixels + bottom * w, pixels + h * w, kOpaqueBlack);
  }
  return {TopLeft(area), w};
}

}  // namespace tyx::web
