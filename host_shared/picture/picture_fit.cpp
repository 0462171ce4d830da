/*
 * Works out 4:3 sizes in integers: the picture's area in a drawable, and the window to open on a
 * desktop.
 */
#include "host_shared/picture/picture_fit.h"

#include <algorithm>

namespace tyx::picture {

Rect FitPicture(Size drawable) {
  if (drawable.width <= 0 || drawable.height <= 0) return {};
  Rect area;
  // Tests width/height >= 4/3 without dividing. For 1920x1080, 5760 >= 4320, so the height
  // decides: 1440x1080 at x 240.
  if (static_cast<long long>(drawable.width) * 3 >= static_cast<long long>(drawable.height) * 4) {
    area.height = drawable.height;
    area.width = static_cast<int>(static_cast<long long>(drawable.height) * 4 / 3);
  } else {
    area.width = drawable.width;
    area.height = static_cast<int>(static_cast<long long>(drawable.width) * 3 / 4);
  }
  area.x = (drawable.width - area.width) / 2;
  area.y = (drawable.height - area.height) / 2;
  return area;
}

Size DefaultWindowSize(Size usableDesktop) {
  const Size room{usableDesktop.width, usableDesktop.height - kTitleBarAllowance};
  if (room.width >= 1280 && room.height >= 960) return {1280, 960};
  // The largest whole multiple of 4x3 that fits.
  const int units = std::min(room.width / 4, room.height / 3);
  // 160 units are 640x480. A 1366x768 desktop leaves 720 rows, so min(341, 240) gives 960x720.
  if (units < 160) return {640, 480};
  return {units * 4, units * 3};
}

}  // namespace tyx::picture
