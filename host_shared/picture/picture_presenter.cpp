/*
 * Decides whether the machine's picture has to go to the surface again and, if so, which rows.
 * Present compares what it is asked to show with shown_, renders into frame_ and passes on to
 * Draw, which looks for the rows that differ from drawn_, scales them between the surface's Begin
 * and End, and swaps the two frames. Redraw takes the same path from drawn_, without a machine.
 * wholeNext_ holds a request for a full draw until the surface has given pixels for one.
 */
#include "host_shared/picture/picture_presenter.h"

#include <cstring>
#include <utility>

namespace tyx::picture {

namespace {
bool SameSize(const IndexedFrame& a, const IndexedFrame& b) { return a.width == b.width && a.height == b.height; }
// No view becomes the all-zero window, so switching a view on or off also counts as a change in
// the comparisons.
TextWindow ViewOf(const TextWindow* view) { return view ? *view : TextWindow{}; }
}  // namespace

bool PicturePresenter::Shows(const Machine& machine, const FrameOptions& options, const TextWindow* view) const {
  const Shown wanted{machine.pictureVersion, machine.mode, options.blinkVisible, options.showCursor, ViewOf(view)};
  return !wholeNext_ && shown_ && *shown_ == wanted;
}

PicturePresenter::Drawn PicturePresenter::Present(const Machine& machine, const FrameOptions& options, Rect area,
                                                  PictureSurface& surface, const TextWindow* view) {
  if (Shows(machine, options, view)) return {};
  // Another window onto the screen moves every pixel, and may leave bars.
  if (shown_ && shown_->view != ViewOf(view)) wholeNext_ = true;
  if (view) {
    RenderFrame(machine, options, whole_);
    CropFrame(whole_, *view, GlyphHeight(machine.mode), frame_);
  } else {
    RenderFrame(machine, options, frame_);
  }
  const bool whole = wholeNext_;
  shown_ = Shown{machine.pictureVersion, machine.mode, options.blinkVisible, options.showCursor, ViewOf(view)};
  return Draw(area, whole, surface);
}

void PicturePresenter::SetLook(Look look) {
  if (look == look_) return;
  look_ = look;
  wholeNext_ = true;  // drawn again even where the machine shows what it showed
}

PicturePresenter::Drawn PicturePresenter::Redraw(Rect area, PictureSurface& surface) {
  if (drawn_.width <= 0 || drawn_.height <= 0) return {};
  // Copied, not moved: Draw may return early, and drawn_ must then still hold the picture.
  frame_ = drawn_;
  return Draw(area, true, surface);
}

PicturePresenter::Drawn PicturePresenter::Draw(Rect area, bool whole, PictureSurface& surface) {
  // Until a picture reaches a surface, the next one is drawn as whole as this one.
  if (area.width <= 0 || area.height <= 0) return {};
  int firstRow = 0;
  int lastRow = frame_.height - 1;
  if (!SameSize(frame_, drawn_)) whole = true;
  // Only the outer bounds are found: if rows 30 and 50 differ, rows 31 to 49 are scaled again too.
  if (!whole) {
    const std::size_t width = static_cast<std::size_t>(frame_.width);
    const auto rowDiffers = [&](int row) {
      const std::size_t start = static_cast<std::size_t>(row) * width;
      return std::memcmp(frame_.pixels.data() + start, drawn_.pixels.data() + start, width) != 0;
    };
    while (firstRow <= lastRow && !rowDiffers(firstRow)) ++firstRow;
    while (lastRow >= firstRow && !rowDiffers(lastRow)) --lastRow;
    if (firstRow > lastRow) return {};
  }
  const PictureSurface::Pixels pixels = surface.Begin(area, whole);
  if (!pixels.data) return {};  // nothing reached the surface: wholeNext_ stays as it was
  if (whole) wholeNext_ = false;
  const Size output{area.width, area.height};
  PictureScaler::Rows rows;
  if (look_ == Look::Monitor && MonitorLookFits({frame_.width, frame_.height}, output)) {
    monitor_.SetPalette(surface.Colours());
    rows = monitor_.ScaleRows(frame_, output, pixels.data, pixels.pitch, firstRow, lastRow);
  } else {
    scaler_.SetPalette(surface.Colours());
    rows = scaler_.ScaleRows(frame_, output, pixels.data, pixels.pitch, firstRow, lastRow);
  }
  surface.End(area, rows.first, rows.end);
  // Rows left unscaled were equal in both frames, so frame_ now matches the surface in full; the
  // old buffer serves the next render.
  std::swap(frame_, drawn_);
  return {whole, rows.first, rows.end};
}

}  // namespace tyx::picture
