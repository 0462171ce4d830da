#pragma once
// Gives every character a test types a key of its own in the X server's
// keymap. xdotool types a character the keymap lacks by binding it to a
// spare key for the moment of the stroke and then restoring the map; a
// slow client (a sanitizer build) may read the stroke after the map was
// restored and see no character at all. With a key of its own, the stroke
// means the same whenever it is read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <utility>
#include <vector>

namespace tyx::testing {

// Binds each Latin-1 character (as code points) to an unused key code,
// lower and upper case on the key's two levels; characters the keymap has
// already are left alone. False when the display cannot be opened, there
// are too few unused keys or the server did not keep them.
inline bool AddToKeymap(const std::string& displayName, const std::vector<char32_t>& characters) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  int minCode = 0;
  int maxCode = 0;
  XDisplayKeycodes(display, &minCode, &maxCode);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  const auto symAt = [&](int code, int level) { return map[(code - minCode) * perCode + level]; };
  const auto mapped = [&](KeySym sym) {
    for (int code = minCode; code <= maxCode; ++code) {
      for (int level = 0; level < perCode; ++level) {
        if (symAt(code, level) == sym) return true;
      }
    }
    return false;
  };
  // Spare codes from the lowest up, but never the lowest of all: xdotool
  // takes that one for characters it cannot find and restores it empty.
  std::vector<int> spare;
  for (int code = maxCode; code > minCode; --code) {
    bool empty = true;
    for (int level = 0; level < perCode; ++level) empty = empty && symAt(code, level) == NoSymbol;
    if (empty) spare.push_back(code);
  }
  std::vector<std::pair<int, KeySym>> added;
  bool enough = true;
  for (const char32_t character : characters) {
    // Latin-1 characters are their own key symbols.
    const KeySym sym = character;
    if (mapped(sym)) continue;
    if (spare.empty()) {
      enough = false;
      break;
    }
    KeySym lower = sym;
    KeySym upper = sym;
    XConvertCase(sym, &lower, &upper);
    KeySym both[2] = {lower, upper};
    XChangeKeyboardMapping(display, spare.back(), 2, both, 1);
    added.push_back({spare.back(), lower});
    spare.pop_back();
  }
  XFree(map);
  // Read back: a server that resets when its last client leaves would have
  // forgotten them by the time the program connects (hence Xvfb -noreset).
  bool kept = enough;
  for (const auto& [code, sym] : added) {
    int width = 0;
    KeySym* now = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &width);
    kept = kept && now && now[0] == sym;
    if (now) XFree(now);
  }
  XCloseDisplay(display);
  return kept;
}

}  // namespace tyx::testing
