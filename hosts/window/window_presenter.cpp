#include "hosts/window/window_presenter.h"

#include <cstring>
#include <utility>

namespace tyx::window {

bool WindowPresenter::Present(const Machine& machine, const FrameOptions& options) {
  const Shown wanted{machine.pictureVersion, machine.mode, options.blinkVisible, options.showCursor};
  if (resized_) {
    drawable_ = canvas_->Resize();
    resized_ = false;
    shown_.reset();
  }
  const picture::Rect area = picture::FitPicture(drawable_);
  if (shown_ && *shown_ == wanted) {
    if (exposed_) canvas_->Show(area, 0, 0, true);
    exposed_ = false;
    return false;
  }
  const bool whole = !shown_;
  const Rows rows = Draw(machine, options, area, whole);
  if (whole || exposed_ || rows.end > rows.first) canvas_->Show(area, rows.first, rows.end, whole || exposed_);
  shown_ = wanted;
  exposed_ = false;
  return true;
}

WindowPresenter::Rows WindowPresenter::Draw(const Machine& machine, const FrameOptions& options, picture::Rect area,
                                            bool whole) {
  RenderFrame(machine, options, frame_);
  if (area.width <= 0 || area.height <= 0) return {};

  // Only the rows that changed since the last picture are scaled again: a
  // blinking cursor or a type-out step touches a few rows.
  int firstRow = 0;
  int lastRow = frame_.height - 1;
  if (!whole && drawn_.width == frame_.width && drawn_.height == frame_.height) {
    const std::size_t width = static_cast<std::size_t>(frame_.width);
    const auto rowDiffers = [&](int row) {
      const std::size_t start = static_cast<std::size_t>(row) * width;
      return std::memcmp(frame_.pixels.data() + start, drawn_.pixels.data() + start, width) != 0;
    };
    while (firstRow <= lastRow && !rowDiffers(firstRow)) ++firstRow;
    while (lastRow >= firstRow && !rowDiffers(lastRow)) --lastRow;
    if (firstRow > lastRow) return {};
  } else if (!whole) {
    whole = true;
  }

  const WindowCanvas::Pixels pixels = canvas_->Begin(area, whole);
  if (!pixels.data) return {};
  const picture::PictureScaler::Rows rows =
      scaler_.ScaleRows(frame_, {area.width, area.height}, pixels.data, pixels.pitch, firstRow, lastRow);
  canvas_->End(area, rows.first, rows.end);
  std::swap(frame_, drawn_);
  return {rows.first, rows.end};
}

}  // namespace tyx::window
