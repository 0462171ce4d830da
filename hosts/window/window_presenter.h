#pragma once
// The machine's picture in the window: rendered as the adapter outputs it,
// scaled by the shared scaler into the window's 4:3 area and drawn on a
// canvas, only when it changed, and then only the rows that did.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host_shared/picture/picture_scaler.h"
#include "hosts/window/window_canvas.h"
#include "machine/frame.h"
#include "machine/machine.h"

namespace tyx::window {

class WindowPresenter {
 public:
  explicit WindowPresenter(std::unique_ptr<WindowCanvas> canvas) : canvas_(std::move(canvas)) {}

  std::string Describe() const { return canvas_->Describe(); }
  // The window changed size (or fullscreen): the next picture is drawn whole.
  void Resized() { resized_ = true; }
  // The window was uncovered: the next picture goes to the screen whole.
  void Exposed() { exposed_ = true; }
  // The drawable's size in pixels, as of the last picture.
  picture::Size Drawable() const { return drawable_; }

  // Shows the machine as `options` say, unless the window shows just that.
  // Returns true when it drew. Throws CanvasError when the window can no
  // longer be drawn.
  bool Present(const Machine& machine, const FrameOptions& options);

 private:
  // What is on the screen, so a picture is drawn only when it changes.
  struct Shown {
    std::uint64_t version = 0;
    VideoMode mode = VideoMode::Text80x25;
    bool blinkVisible = true;
    bool showCursor = false;
    bool operator==(const Shown&) const = default;
  };
  struct Rows {
    int first = 0;
    int end = 0;
  };

  // Scales the picture (all of it, or only what changed since the last one)
  // onto the canvas and returns the rows of the area it changed.
  Rows Draw(const Machine& machine, const FrameOptions& options, picture::Rect area, bool whole);

  std::unique_ptr<WindowCanvas> canvas_;
  bool resized_ = true;
  bool exposed_ = false;
  picture::Size drawable_;
  std::optional<Shown> shown_;
  IndexedFrame frame_;
  IndexedFrame drawn_;  // the picture on the canvas
  picture::PictureScaler scaler_;
};

}  // namespace tyx::window
