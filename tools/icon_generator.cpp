// Draws the program's icons at build time from the menu screen's logo,
// drawn by the program itself on a model machine: the logo's lines scaled
// into the top of a square, and under them the group's name as the logo
// writes it ("TyX", in the PC's 8x8 glyphs), enlarged by whole multiples so
// that it stays legible at 48 px (2x) and sharp at every size.
// Palette-indexed PNGs.
//
//   icon_generator SIZE OUT.png [SIZE OUT.png ...]
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/menu_screen.h"
#include "app/program_session.h"
#include "host_shared/posix/posix_file_system.h"
#include "host_shared/posix/process_output.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/palette.h"

namespace {

using tyx::Machine;

// Where the logo's twelve lines lie on the menu screen.
constexpr int kLogoLeft = 72;
constexpr int kLogoTop = 92;
constexpr int kLogoWidth = 592 - kLogoLeft;   // columns 72 to 591
constexpr int kLogoHeight = 188 - kLogoTop;   // rows 92 to 187

// Drawing the menu never blocks; a host is needed only to build a console.
class NoHost : public tyx::Host {
 public:
  tyx::Waited PauseUntil(Machine&, std::uint64_t) override { throw std::logic_error("the menu paused"); }
  tyx::Waited WaitForKey(Machine&) override { throw std::logic_error("the menu waited for a key"); }
  void Finish(Machine&, int, const std::string&) override {}
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour numbers, row-major
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The group's name where the logo writes it, one 8x8 glyph per character.
constexpr const char* kName = "TyX";
constexpr int kGlyph = 8;

struct Logo {
  Image lines;  // the whole logo
  Image name;   // the name's glyphs, cut out of it
};

Image Cut(const Machine& machine, int left, int top, int width, int height) {
  Image image{width, height, {}};
  image.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) image.pixels.push_back(machine.pixels.At(x, y));
  }
  return image;
}

Logo DrawLogo() {
  NoHost host;
  tyx::PosixFileSystem files;  // never touched: the menu writes no file
  tyx::ProcessOutput output;
  tyx::ProgramSession session(host, files, output);
  session.console().StartConsole();
  session.graphics().Initialise();
  session.graphics().RegisterLinkedDriver(tyx::kVgaDriverImage);
  tyx::OpenGraphicsScreen(session.program());
  tyx::DrawMenuScreen(session.graphics());
  const Machine& machine = session.machine();

  Logo logo;
  logo.lines = Cut(machine, kLogoLeft, kLogoTop, kLogoWidth, kLogoHeight);
  // The name is in one of the logo's lines of text.
  for (const tyx::TextRun& run : machine.pixels.runs) {
    const std::size_t at = run.text.find(kName);
    if (at == std::string::npos || run.top < kLogoTop || run.top >= kLogoTop + kLogoHeight) continue;
    const int length = static_cast<int>(std::string(kName).size());
    logo.name = Cut(machine, run.left + static_cast<int>(at) * kGlyph, run.top, length * kGlyph, kGlyph);
    return logo;
  }
  throw std::runtime_error(std::string("the logo no longer writes ") + kName);
}

// The 4x4 ordered-dither thresholds, as fractions of 16.
constexpr std::array<int, 16> kBayer4 = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// The logo's lines across a square. Each icon pixel
// covers a box of logo pixels (a box filter) and takes the box's most common
// lit colour when enough of it is lit. The logo is thin line art, so "enough"
// is measured in strokes: a one-pixel stroke across the box counts as one,
// and a 4x4 ordered dither decides the fractions. Lines thus stay whole
// lines at every size and the icon keeps to the sixteen colours.
// Draws the logo's lines into `icon` as wide as it is, `bandTop` rows down.
void DrawLines(const Image& logo, double bandTop, Image& icon) {
  const int size = icon.width;
  const double scale = static_cast<double>(size) / logo.width;
  for (int y = 0; y < size; ++y) {
    const double top = (y - bandTop) / scale;
    const double bottom = (y + 1 - bandTop) / scale;
    const int firstRow = std::max(0, static_cast<int>(top));
    const int lastRow = std::min(logo.height - 1, static_cast<int>(bottom));
    if (bottom <= 0 || top >= logo.height) continue;
    for (int x = 0; x < size; ++x) {
      const double left = x / scale;
      const double right = (x + 1) / scale;
      const int firstColumn = std::max(0, static_cast<int>(left));
      const int lastColumn = std::min(logo.width - 1, static_cast<int>(right));
      std::array<double, 16> weight{};
      for (int sy = firstRow; sy <= lastRow; ++sy) {
        const double h = std::min(bottom, sy + 1.0) - std::max(top, static_cast<double>(sy));
        if (h <= 0) continue;
        for (int sx = firstColumn; sx <= lastColumn; ++sx) {
          const double w = std::min(right, sx + 1.0) - std::max(left, static_cast<double>(sx));
          if (w > 0) weight[logo.At(sx, sy)] += w * h;
        }
      }
      const auto lit = std::max_element(weight.begin() + 1, weight.end());
      // How many one-pixel strokes cross the box: its lit area over its side.
      const double strokes = *lit * scale;
      const double threshold = (kBayer4[(y % 4) * 4 + x % 4] + 0.5) / 16.0;
      if (strokes > threshold) {
        icon.pixels[static_cast<std::size_t>(y) * size + x] = static_cast<std::uint8_t>(lit - weight.begin());
      }
    }
  }
}

// The square icon: the lines, and under them the name at the largest whole
// multiple that fits the width, the two centred together on black.
Image DrawIcon(const Logo& logo, int size) {
  Image icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size, 0)};
  const int multiple = std::max(1, size / logo.name.width);
  const int nameWidth = logo.name.width * multiple;
  const int nameHeight = logo.name.height * multiple;
  const double linesHeight = static_cast<double>(logo.lines.height) * size / logo.lines.width;
  const int gap = std::max(2, size / 24);
  const double top = (size - (linesHeight + gap + nameHeight)) / 2.0;
  DrawLines(logo.lines, top, icon);
  const int nameLeft = (size - nameWidth) / 2;
  const int nameTop = static_cast<int>(top + linesHeight) + gap;
  for (int y = 0; y < nameHeight; ++y) {
    for (int x = 0; x < nameWidth; ++x) {
      const std::uint8_t colour = logo.name.At(x / multiple, y / multiple);
      if (colour != 0) icon.At(nameLeft + x, nameTop + y) = colour;
    }
  }
  return icon;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void WritePng(const std::string& path, const Image& image) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot start a PNG for " + path);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(tyx::kVgaPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(tyx::kVgaPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(tyx::kVgaPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::cerr << "usage: icon_generator SIZE OUT.png [SIZE OUT.png ...]\n";
    return 64;
  }
  try {
    const Logo logo = DrawLogo();
    for (int i = 1; i < argc; i += 2) {
      const int size = std::atoi(argv[i]);
      if (size < 16 || size > 1024) throw std::runtime_error(std::string("not an icon size: ") + argv[i]);
      WritePng(argv[i + 1], DrawIcon(logo, size));
    }
  } catch (const std::exception& error) {
    std::cerr << "icon_generator: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
