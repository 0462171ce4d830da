#pragma once
// The program's first picture without the program: the machine after its
// start-up with the menu drawn, by the program's own code, and that picture
// on a canvas as the page's host draws it. The page shows it while the
// program's module loads (cli/web_first_picture.cpp).
#include <cstdint>

#include "hosts/web/canvas_surface.h"
#include "machine/machine.h"

namespace tyx {

// The machine as the program leaves it when the menu first waits for a key.
Machine FirstScreen();

// The first screen on a canvas of width x height device pixels, in the
// canvas's byte order, as the page's host presents it; returns the pixels.
const std::uint32_t* DrawFirstPicture(web::CanvasPixels& pixels, int width, int height);

}  // namespace tyx
