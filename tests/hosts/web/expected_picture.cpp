// The picture the web page's canvas must show for a headless snapshot: the
// palette-indexed PNG scaled into a canvas of the given device pixels by
// the shared 4:3 fit and sharp scaler, on opaque black, written as raw
// RGBA bytes (row after row) for the browser tests to compare.
//
//   tyx_web_expected_picture SNAPSHOT.png WIDTH HEIGHT OUT.rgba
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/picture_scaler.h"
#include "machine/frame.h"

namespace {

// Fills frame with the picture's palette indices, one byte per pixel; the PNG's own palette is not
// copied. False means the file did not open, libpng gave up on it, or it is no 8-bit palette
// picture. The file handle closes itself on each return, while the libpng structs are destroyed by
// hand.
bool ReadIndexedPng(const char* path, tyx::IndexedFrame& frame) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // The buffer below allows one byte per pixel. A 4-bit palette picture packs two pixels into a
  // byte and a truecolour one needs three bytes for each, so neither fits this layout.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  frame.width = static_cast<int>(png_get_image_width(png, info));
  frame.height = static_cast<int>(png_get_image_height(png, info));
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
  // libpng decodes straight into frame.pixels through these pointers, so the buffer must have its
  // final size before they are taken. With a width of 640, row 2 starts at byte 1280.
  for (int y = 0; y < frame.height; ++y) rows[y] = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SNAPSHOT.png WIDTH HEIGHT OUT.rgba\n", argv[0]);
    return 64;
  }
  tyx::IndexedFrame frame;
  if (!ReadIndexedPng(argv[1], frame)) {
    std::fprintf(stderr, "%s: not a palette-indexed 8-bit PNG\n", argv[1]);
    return 1;
  }
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  // atoi gives 0 for text that is not a number, so such arguments end here too.
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "width and height must be positive\n");
    return 64;
  }
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height, 0);
  const tyx::picture::Rect area = tyx::picture::FitPicture({width, height});
  tyx::picture::PictureScaler scaler;
  // The scaler gets the fitted area's size but the whole canvas's width as its row step, which
  // leaves the bars around the area untouched. An area at x 100, y 20 on a canvas 900 wide starts
  // at element 20 * 900 + 100 = 18100.
  scaler.Scale(frame, {area.width, area.height},
               canvas.data() + static_cast<std::size_t>(area.y) * width + area.x, static_cast<std::size_t>(width));
  std::vector<std::uint8_t> rgba;
  rgba.reserve(canvas.size() * 4);
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00AA0000 is written as AA
  // 00 00 FF. The bars are still 0 and come out as 00 00 00 FF.
  for (const std::uint32_t pixel : canvas) {
    rgba.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgba.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgba.push_back(static_cast<std::uint8_t>(pixel));
    rgba.push_back(0xFF);
  }
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(argv[4], "wb"), std::fclose);
  if (!out || std::fwrite(rgba.data(), 1, rgba.size(), out.get()) != rgba.size()) {
    std::fprintf(stderr, "%s: cannot write\n", argv[4]);
    return 1;
  }
  return 0;
}
