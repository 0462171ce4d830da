/*
 * Fits the machine's picture to the window, has the shared presenter draw it on the canvas, then
 * shows the result.
 */
#include "hosts/window/window_presenter.h"

namespace tyx::window {

namespace {

// The size of the picture the adapter outputs in the machine's mode.
picture::Size SourceSize(const Machine& machine) {
  if (machine.InGraphics()) return {kGraphicsWidth, kGraphicsHeight};
  // For instance, 25 rows of glyphs 16 high make a picture 400 high.
  return {kTextColumns * 8, machine.text.Rows() * GlyphHeight(machine.mode)};
}

}  // namespace

bool WindowPresenter::Present(const Machine& machine, const FrameOptions& options) {
  if (resized_) {
    drawable_ = canvas_->Resize();
    resized_ = false;
    presenter_.DrawWhole();
  }
  const picture::Rect area = picture::FitPicture(drawable_, scaling_, SourceSize(machine));
  // Asked before the drawing below, after which the presenter would already hold this picture.
  const bool drew = !presenter_.Shows(machine, options);
  const picture::PicturePresenter::Drawn drawn = presenter_.Present(machine, options, area, *canvas_);
  // An uncovered window is shown whole even when no row was drawn.
  if (drawn.Any() || exposed_) canvas_->Show(area, drawn.first, drawn.end, drawn.whole || exposed_);
  exposed_ = false;
  return drew;
}

}  // namespace tyx::window
