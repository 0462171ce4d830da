#pragma once
// The canvas's pixels as the shared presenter's surface: the picture's rows
// in the canvas's byte order (R, G, B, opaque A), black bars around them.
// The program's host and the page's first picture draw through it, so both
// give the same pixels.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/picture_presenter.h"
#include "machine/palette.h"

namespace tyx::web {

// The VGA palette in the canvas's byte order, in which the scaler writes
// the canvas's pixels directly.
inline constexpr std::array<std::uint32_t, 16> kCanvasPalette = [] {
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint32_t v = kVgaPalette[i];
    palette[i] = 0xFF000000u | (v & 0x00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  }
  return palette;
}();

// The canvas's size as drawn: no side beyond what browsers allow.
picture::Size CanvasSize(int width, int height);

// The pixels of a canvas of one size. A new size leaves them unwritten: the
// first writing of fresh memory is what costs a page most before its first
// picture, so each pixel is written once, by the picture or as a bar.
class CanvasPixels {
 public:
  // True when the pixels are new (and unwritten).
  bool Resize(int width, int height);
  std::uint32_t* data() { return data_.get(); }
  const std::uint32_t* data() const { return data_.get(); }
  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }

 private:
  std::unique_ptr<std::uint32_t[]> data_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
};

class CanvasSurface : public picture::PictureSurface {
 public:
  CanvasSurface(CanvasPixels& pixels, int width, int height) : pixels_(pixels), width_(width), height_(height) {}
  Pixels Begin(picture::Rect area, bool whole) override;
  void End(picture::Rect, int, int) override {}
  const std::array<std::uint32_t, 16>& Colours() const override { return kCanvasPalette; }

 private:
  std::uint32_t* TopLeft(picture::Rect area) {
    return pixels_.data() + static_cast<std::size_t>(area.y) * pixels_.width() + static_cast<std::size_t>(area.x);
  }
  CanvasPixels& pixels_;
  int width_;
  int height_;
};

}  // namespace tyx::web
