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

// The window at start: 2x the graphics screen (1280x960) when it fits the
// usable desktop (with room for a title bar), else the largest 4:3 size
// that does, but not below 640x480.
inline constexpr int kTitleBarAllowance = 48;
Size DefaultWindowSize(Size usableDesktop);

}  // namespace tyx::picture
