#pragma once
// The machine's picture in the window: the shared presenter
// (host_shared/picture) draws it on the window's canvas, only when it changed
// and then only the rows that did; this adds what a window needs: taking
// up a new size, and putting everything on the screen again when the window
// is uncovered.
#include <memory>
#include <string>
#include <utility>

#include "host_shared/picture/picture_presenter.h"
#include "hosts/window/window_canvas.h"
#include "hosts/window/window_settings.h"
#include "machine/frame.h"
#include "machine/machine.h"

namespace tyx::window {

class WindowPresenter {
 public:
  WindowPresenter(std::unique_ptr<WindowCanvas> canvas, const WindowSettings& settings)
      : canvas_(std::move(canvas)), scaling_(settings.scaling) {
    presenter_.SetLook(settings.look);
  }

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
  std::unique_ptr<WindowCanvas> canvas_;
  picture::Scaling scaling_;
  bool resized_ = true;
  bool exposed_ = false;
  picture::Size drawable_;
  picture::PicturePresenter presenter_;
};

}  // namespace tyx::window
