#pragma once
// What the canvas shows of the machine's picture: all of it in its 4:3 fit,
// or, on a screen too small for that to be legible (a phone), a window of
// cells: onto the text screen at the cursor, onto the graphics screen where
// its text is. The page's host and the first picture place it alike, so
// both draw the same pixels.
#include <optional>

#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/text_view.h"
#include "machine/machine.h"

namespace tyx::web {

struct CanvasView {
  std::optional<picture::TextWindow> window;  // none: the whole picture
  picture::Rect area;                         // where the picture or the window lies on the canvas
};

// Where a window of cells lies on a canvas of width x height: as wide as
// the canvas unless that would be too tall, centred.
picture::Rect WindowArea(const picture::TextWindow& window, VideoMode mode, int width, int height);

// The view of `columns` columns (0: the whole picture) on a canvas of
// width x height, moved from `previous` as the cursor goes.
CanvasView ViewFor(const Machine& machine, int columns, const std::optional<picture::TextWindow>& previous, int width,
                   int height);

}  // namespace tyx::web
