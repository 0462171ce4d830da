#pragma once
// The menu's first picture without the program's module: a machine as the
// program leaves it when the menu first waits for a key, on a canvas as the
// page's host draws it. The page shows it while the program's module loads
// (first_picture_module.cpp).
#include <cstdint>

#include "hosts/web/canvas_surface.h"
#include "machine/machine.h"

namespace tyx::web {

// The screen on a canvas of width x height device pixels, in the canvas's
// byte order, as the page's host presents it with a view of `columns`
// columns (0: the whole picture; a phone's zoomed page); returns the pixels.
const std::uint32_t* DrawFirstPicture(const Machine& screen, CanvasPixels& pixels, int width, int height,
                                      int columns = 0);

// The machine the first-picture module shows: the program's start-up with
// its menu drawn. Defined where the page is assembled (cli/web_first_screen.cpp),
// the one place that knows the program, as main is for the page's module.
Machine FirstPictureScreen();

}  // namespace tyx::web
