#include "hosts/web/first_picture.h"

#include <optional>

#include "host_shared/picture/picture_presenter.h"
#include "hosts/web/canvas_view.h"
#include "machine/frame.h"

namespace tyx::web {

const std::uint32_t* DrawFirstPicture(const Machine& screen, CanvasPixels& pixels, int width, int height, int columns) {
  const picture::Size size = CanvasSize(width, height);
  CanvasSurface surface(pixels, size.width, size.height);
  const CanvasView view = ViewFor(screen, columns, std::nullopt, size.width, size.height);
  picture::PicturePresenter presenter;
  presenter.Present(screen, FrameOptions{}, view.area, surface, view.window ? &*view.window : nullptr);
  return pixels.data();
}

}  // namespace tyx::web
