/*
 * Works out where the picture goes in a drawable area and how large a window starts. Fitting
 * yields a centred rectangle, either the largest 4:3 one or a whole multiple of the source, which
 * falls back to 4:3 when not even one multiple fits. Window sizes are 4:3 too.
 */
#include "host_shared/picture/picture_fit.h"

#include <algorithm>

namespace tyx::picture {

Rect FitPicture(Size drawable) {
  if (drawable.width <= 0 || drawable.height <= 0) return {};
  Rect area;
  // Cross-multiplied in 64 bits to avoid rounding and overflow: 1920x1080 gives 5760 >= 4320, so
  // the height rules and the picture is 1440x1080 at x 240.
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

Rect FitWholeMultiple(Size drawable, Size source) {
  if (source.width <= 0 || source.height <= 0) return FitPicture(drawable);
  const int multiple = std::min(drawable.width / source.width, drawable.height / source.height);
  if (multiple < 1) return FitPicture(drawable);
  Rect area{0, 0, source.width * multiple, source.height * multiple};
  area.x = (drawable.width - area.width) / 2;
  area.y = (drawable.height - area.height) / 2;
  return area;
}

Rect FitPicture(Size drawable, Scaling scaling, Size source) {
  return scaling == Scaling::Integer ? FitWholeMultiple(drawable, source) : FitPicture(drawable);
}

Size DefaultWindowSize(Size usableDesktop) {
  const Size room{usableDesktop.width, usableDesktop.height - kTitleBarAllowance};
  if (room.width >= 1280 && room.height >= 960) return {1280, 960};
  // The largest whole multiple of 4x3 that fits.
  const int units = std::min(room.width / 4, room.height / 3);
  // 160 units make 640x480, the smallest size returned, even when the room is smaller.
  if (units < 160) return {640, 480};
  return {units * 4, units * 3};
}

Size DefaultWindowSize(Size usableDesktop, double desktopScale) {
  // Scales below 1 or beyond any screen's are no desktop's: as at scale 1.
  if (!(desktopScale > 1.0 && desktopScale <= 8.0)) return DefaultWindowSize(usableDesktop);
  const int titleBar = static_cast<int>(kTitleBarAllowance * desktopScale + 0.5);
  const Size room{usableDesktop.width, usableDesktop.height - titleBar};
  // 2x at scale 1, so 2 x the scale, whole.
  for (int multiple = static_cast<int>(2.0 * desktopScale + 1e-9); multiple >= 2; --multiple) {
    const Size size{640 * multiple, 480 * multiple};
    if (room.width >= size.width && room.height >= size.height) return size;
  }
  return DefaultWindowSize(usableDesktop);
}

}  // namespace tyx::picture
