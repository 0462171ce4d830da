#include "hosts/web/first_picture.h"

#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/picture_presenter.h"
#include "machine/frame.h"

namespace tyx::web {

const std::uint32_t* DrawFirstPicture(const Machine& screen, CanvasPixels& pixels, int width, int height) {
  const picture::Size size = CanvasSize(width, height);
  CanvasSurface surface(pixels, size.width, size.height);
  picture::PicturePresenter presenter;
  presenter.Present(screen, FrameOptions{}, picture::FitPicture(size), surface);
  return pixels.data();
}

}  // namespace tyx::web
