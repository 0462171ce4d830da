#pragma once
// What the person chose for the window on the command line. Every choice is
// off by default, so a window opened without any looks as it always did.
#include "host_shared/picture/monitor_look.h"
#include "host_shared/picture/picture_fit.h"

namespace tyx {

// What the bell does in the window: a small speaker's beep, or nothing.
enum class WindowBell { Speaker, Off };

struct WindowSettings {
  picture::Scaling scaling = picture::Scaling::Sharp;
  picture::Look look = picture::Look::Sharp;
  bool fullscreen = false;  // from the start; Alt+Enter still toggles it
  WindowBell bell = WindowBell::Speaker;
};

}  // namespace tyx
