#pragma once
// The menu's first picture without the program's module: the menu's
// screen, drawn by the program at build time, on a canvas as the page's
// host draws it. The page shows it while the program's module loads
// (first_picture_module.cpp).
#include <cstdint>

#include "host_shared/picture/text_view.h"
#include "hosts/web/canvas_surface.h"
#include "hosts/web/run_scaler.h"

namespace tyx::web {

// A graphics screen as the first picture draws it: its pixels as runs, and
// the cells around its text (the zoomed page's window shows them).
struct FirstScreen {
  RunPicture picture;
  picture::TextCells text;
};

// The screen on a canvas of width x height device pixels, in the canvas's
// byte order, as the page's host presents it with a view of `columns`
// columns (0: the whole picture; a phone's zoomed page); returns the
// pixels, or null where the canvas has no room for the picture.
const std::uint32_t* DrawFirstPicture(const FirstScreen& screen, CanvasPixels& pixels, int width, int height,
                                      int columns = 0);

// The menu's screen: the program's start-up with its menu drawn. Drawn by
// the program when the page is built (tools/first_screen_generator writes
// it as a source for the page's assembly in cli/), so the first picture's
// module holds none of the program and only scales.
FirstScreen FirstPictureScreen();

}  // namespace tyx::web
