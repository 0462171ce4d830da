#include "hosts/web/first_picture.h"

#include "hosts/web/canvas_view.h"
#include "machine/machine.h"

namespace tyx::web {

const std::uint32_t* DrawFirstPicture(const FirstScreen& screen, CanvasPixels& pixels, int width, int height,
                                      int columns) {
  constexpr int kCell = 8;
  const picture::Size size = CanvasSize(width, height);
  // The view the host takes (ViewFor): all of it in its 4:3 fit, or the
  // window of cells where the text is.
  picture::TextWindow window{0, 0, kGraphicsWidth / kCell, kGraphicsHeight / kCell};
  picture::Rect area = picture::FitPicture(size);
  if (columns > 0) {
    window = picture::FollowText(screen.text, columns, size.width, size.height);
    area = WindowArea(window, VideoMode::Graphics, size.width, size.height);
  }
  if (area.width <= 0 || area.height <= 0) return nullptr;
  CanvasSurface surface(pixels, size.width, size.height);
  const picture::PictureSurface::Pixels target = surface.Begin(area, true);
  const picture::Rect shown{window.column * kCell, window.row * kCell, window.columns * kCell, window.rows * kCell};
  ScaleRuns(screen.picture, shown, {area.width, area.height}, surface.Colours(), target.data, target.pitch);
  return pixels.data();
}

}  // namespace tyx::web
