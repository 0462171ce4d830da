#pragma once
// Where the picture goes: every mode fills the same 4:3 area, as on a
// monitor, whatever the shape of the window, canvas or screen around it.
namespace tyx::picture {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// The largest 4:3 area in a drawable of that size, centred; the rest are
// black bars. Empty when the drawable is.
Rect FitPicture(Size drawable);

// How the picture fills its area: the sharp 4:3 fit, or whole multiples of
// the source's pixels only.
enum class Scaling { Sharp, Integer };

// The largest area of whole multiples of `source` (each source pixel a k x k
// square) in the drawable, centred. A text mode's 640x400 keeps its own
// shape there, 16:10. Where not even one multiple fits, the sharp 4:3 fit.
Rect FitWholeMultiple(Size drawable, Size source);

// The area a picture of `source` gets in the drawable, as `scaling` says.
Rect FitPicture(Size drawable, Scaling scaling, Size source);

// The window at start: 2x the graphics screen (1280x960) when it fits the
// usable desktop (with room for a title bar), else the largest 4:3 size
// that does, but not below 640x480.
inline constexpr int kTitleBarAllowance = 48;
Size DefaultWindowSize(Size usableDesktop);

// The same on a desktop that scales everything by `desktopScale` (2 on a
// 192 dpi screen): the window takes the room it takes at scale 1 on a
// desktop of the same size in the desktop's units, in whole multiples of
// the graphics screen (3x at 1.5, 4x at 2) so the menu stays pixel for
// pixel; where that does not fit, the largest multiple down to 2x that
// does, else as at scale 1.
Size DefaultWindowSize(Size usableDesktop, double desktopScale);

}  // namespace tyx::picture
