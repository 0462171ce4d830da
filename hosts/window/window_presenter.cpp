/*
 * Settles a pending resize first, because the picture's area is fitted to the new size, then draws
 * and shows the result.
 */
#include "hosts/window/window_presenter.h"

namespace tyx::window {

bool WindowPresenter::Present(const Machine& machine, const FrameOptions& options) {
  if (resized_) {
    drawable_ = canvas_->Resize();
    // Cleared only after Resize returns, so a throw leaves it pending.
    resized_ = false;
    presenter_.DrawWhole();
  }
  const picture::Rect area = picture::FitPicture(drawable_);
  const bool drew = !presenter_.Shows(machine, options);
  const picture::PicturePresenter::Drawn drawn = presenter_.Present(machine, options, area, *canvas_);
  if (drawn.Any() || exposed_) canvas_->Show(area, drawn.first, drawn.end, drawn.whole || exposed_);
  exposed_ = false;
  return drew;
}

}  // namespace tyx::window
