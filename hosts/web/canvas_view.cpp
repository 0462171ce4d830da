#include "hosts/web/canvas_view.h"

namespace tyx::web {

picture::Rect WindowArea(const picture::TextWindow& window, VideoMode mode, int width, int height) {
  int shownWidth = width;
  int shownHeight = picture::WindowHeightAt(window, mode, width);
  if (shownHeight > height && shownHeight > 0) {
    shownWidth = static_cast<int>(static_cast<long long>(width) * height / shownHeight);
    shownHeight = height;
  }
  return {(width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight};
}

CanvasView ViewFor(const Machine& machine, int columns, const std::optional<picture::TextWindow>& previous, int width,
                   int height) {
  if (columns <= 0) return {std::nullopt, picture::FitPicture({width, height})};
  const picture::TextWindow window =
      machine.InGraphics() ? picture::FollowText(machine, columns, width, height)
                           : picture::FollowCursor(machine, previous.value_or(picture::TextWindow{}), columns, width, height);
  return {window, WindowArea(window, machine.mode, width, height)};
}

}  // namespace tyx::web
