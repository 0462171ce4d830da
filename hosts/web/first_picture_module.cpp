// The menu's first picture as a small module of its own, which the page
// runs while the program's module loads (index.html): plain WebAssembly
// with this one export.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "hosts/web/first_picture.h"

extern "C" {

// The pixels stay valid until the next call; null where the canvas has no
// room for a picture. `columns`: the zoomed page's window (0: the whole picture).
EMSCRIPTEN_KEEPALIVE const std::uint32_t* tyx_first_picture(int width, int height, int columns) {
  static tyx::web::CanvasPixels pixels;
  return tyx::web::DrawFirstPicture(tyx::web::FirstPictureScreen(), pixels, width, height, columns);
}

}  // extern "C"
