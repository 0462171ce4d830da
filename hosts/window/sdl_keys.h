#pragma once
// SDL's keyboard events in the window host's own key model, so the key
// arithmetic (window_keys.h) never sees SDL.
#include <SDL.h>

#include "hosts/window/window_keys.h"

namespace tyx::window {

KeyDown KeyDownOf(const SDL_KeyboardEvent& event);

}  // namespace tyx::window
