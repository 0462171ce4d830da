// Build-time tool: turns the PC screen fonts (the fonts-pc package's CGA font,
// 8x8, and VGA font, 8x16) into the glyph tables declared in
// machine/fonts.h.
//
//   glyph_generator OUT.cpp CGA.ttf VGA8.ttf
//
// The fonts are outline fonts drawn on a pixel grid: every design pixel is a
// square of the same number of font units, and each glyph's advance is eight
// of them. The tool finds that square's size from the advance, sets the size
// so that one design pixel is one output pixel, renders every code page 437
// character in monochrome without hinting and places it in its cell by the
// font's ascender, so the top of the cell is the ascender line and the bottom
// the descender line. Line and block characters then reach the cell edges.
//
// Exits non-zero with a message when a font cannot be used; a character the
// font does not have is reported and left blank.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/cp437.h"

namespace {

constexpr int kCellWidth = 8;
constexpr int kCodes = 256;

using Glyph = std::vector<std::uint8_t>;  // one byte a row, bit 7 leftmost

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Hex(unsigned long value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*lX", digits, value);
  return buffer;
}

std::string CodePoint(char32_t cp) { return "U+" + Hex(static_cast<unsigned long>(cp), 4); }

bool IsBlankByDefinition(int code) { return code == 0 || code == 0x20 || code == 0xFF; }

class FontRenderer {
 public:
  FontRenderer(FT_Library library, const std::string& path, int cellHeight)
      : path_(path), cellHeight_(cellHeight) {
    if (FT_New_Face(library, path.c_str(), 0, &face_) != 0) {
      throw Failure(path + ": cannot open or read the font");
    }
    try {
      SetUp();
    } catch (...) {
      FT_Done_Face(face_);
      throw;
    }
  }
  ~FontRenderer() { FT_Done_Face(face_); }
  FontRenderer(const FontRenderer&) = delete;
  FontRenderer& operator=(const FontRenderer&) = delete;

  // The glyph of one code; blank (and noted in `missing`) if the font lacks it.
  Glyph Render(int code, std::vector<std::string>& missing) {
    Glyph glyph(static_cast<std::size_t>(cellHeight_), 0);
    if (IsBlankByDefinition(code)) return glyph;

    const char32_t cp = tyx::Cp437GraphicForm(static_cast<std::uint8_t>(code));
    const FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (index == 0) {
      missing.push_back("code " + std::to_string(code) + " (" + CodePoint(cp) + ")");
      return glyph;
    }
    const std::string what = path_ + ": code " + std::to_string(code) + " (" + CodePoint(cp) + ")";
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0) {
      throw Failure(what + ": the glyph cannot be loaded or rendered");
    }
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.rows > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch <= 0)) {
      throw Failure(what + ": unexpected bitmap layout from the rasteriser");
    }

    for (unsigned int row = 0; row < bitmap.rows; ++row) {
      const unsigned char* bits = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned int column = 0; column < bitmap.width; ++column) {
        if ((bits[column / 8] & (0x80 >> (column % 8))) == 0) continue;
        const int y = ascenderPixels_ - slot->bitmap_top + static_cast<int>(row);
        const int x = slot->bitmap_left + static_cast<int>(column);
        if (x < 0 || x >= kCellWidth || y < 0 || y >= cellHeight_) {
          throw Failure(what + ": pixel (" + std::to_string(x) + "," + std::to_string(y) +
                        ") falls outside the " + std::to_string(kCellWidth) + "x" +
                        std::to_string(cellHeight_) + " cell; the font's metrics are not as expected");
        }
        glyph[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
      }
    }
    return glyph;
  }

 private:
  void SetUp() {
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) {
      throw Failure(path_ + ": the font has no Unicode character map");
    }
    if (!FT_IS_SCALABLE(face_)) {
      throw Failure(path_ + ": not an outline font; expected a pixel-grid TrueType font");
    }
    // One design pixel in font units, from the advance of the cell.
    const long advance = face_->max_advance_width;
    if (advance <= 0 || advance % kCellWidth != 0) {
      throw Failure(path_ + ": advance width " + std::to_string(advance) + " is not " +
                    std::to_string(kCellWidth) + " whole design pixels");
    }
    const long unitsPerPixel = advance / kCellWidth;
    const long ascender = face_->ascender;
    const long descender = face_->descender;  // negative: below the baseline
    const long unitsPerEm = face_->units_per_EM;
    if (ascender - descender != cellHeight_ * unitsPerPixel || ascender % unitsPerPixel != 0 ||
        unitsPerEm % unitsPerPixel != 0) {
      throw Failure(path_ + ": metrics (units per em " + std::to_string(unitsPerEm) + ", ascender " +
                    std::to_string(ascender) + ", descender " + std::to_string(descender) + ", advance " +
                    std::to_string(advance) + ") do not describe a pixel font with " + std::to_string(kCellWidth) + "x" +
                    std::to_string(cellHeight_) + " cells");
    }
    const auto pixelsPerEm = static_cast<FT_UInt>(unitsPerEm / unitsPerPixel);
    if (FT_Set_Pixel_Sizes(face_, pixelsPerEm, pixelsPerEm) != 0) {
      throw Failure(path_ + ": cannot set the size to " + std::to_string(pixelsPerEm) + " pixels per em");
    }
    ascenderPixels_ = static_cast<int>(ascender / unitsPerPixel);
  }

  std::string path_;
  int cellHeight_;
  FT_Face face_ = nullptr;
  int ascenderPixels_ = 0;
};

std::vector<Glyph> RenderFont(FT_Library library, const std::string& path, int cellHeight) {
  FontRenderer renderer(library, path, cellHeight);
  std::vector<Glyph> glyphs;
  std::vector<std::string> missing;
  glyphs.reserve(kCodes);
  for (int code = 0; code < kCodes; ++code) glyphs.push_back(renderer.Render(code, missing));
  for (const std::string& entry : missing) {
    std::cerr << "glyph_generator: warning: " << path << " has no glyph for " << entry << "; left blank\n";
  }
  return glyphs;
}

void WriteTable(std::ostream& out, const char* name, int cellHeight, const std::vector<Glyph>& glyphs) {
  out << "const std::array<std::array<std::uint8_t, " << cellHeight << ">, 256> " << name << " = {{\n";
  for (int code = 0; code < kCodes; ++code) {
    out << "    {{";
    for (int row = 0; row < cellHeight; ++row) {
      out << (row == 0 ? "" : ", ") << "0x" << Hex(glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)], 2);
    }
    out << "}},  // " << Hex(static_cast<unsigned long>(code), 2) << " "
        << CodePoint(tyx::Cp437GraphicForm(static_cast<std::uint8_t>(code))) << "\n";
  }
  out << "}};\n";
}

void Run(const std::string& outPath, const std::string& cgaPath, const std::string& vgaPath) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw Failure("cannot initialise FreeType");
  std::vector<Glyph> small;
  std::vector<Glyph> tall;
  try {
    small = RenderFont(library, cgaPath, 8);
    tall = RenderFont(library, vgaPath, 16);
  } catch (...) {
    FT_Done_FreeType(library);
    throw;
  }
  FT_Done_FreeType(library);

  std::ostringstream text;
  text << "// Generated by tools/glyph_generator.cpp from the PC screen fonts; do not edit.\n"
       << "#include \"machine/fonts.h\"\n\n"
       << "namespace tyx {\n\n";
  WriteTable(text, "kGlyphs8x8", 8, small);
  text << "\n";
  WriteTable(text, "kGlyphs8x16", 16, tall);
  text << "\n}  // namespace tyx\n";

  // Write beside the target and rename, so a failed run leaves no half file.
  const std::string tempPath = outPath + ".tmp";
  {
    std::ofstream file(tempPath, std::ios::binary | std::ios::trunc);
    file << text.str();
    file.close();
    if (!file) throw Failure(tempPath + ": cannot write");
  }
  if (std::rename(tempPath.c_str(), outPath.c_str()) != 0) {
    std::remove(tempPath.c_str());
    throw Failure(outPath + ": cannot write");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: glyph_generator OUT.cpp CGA.ttf VGA8.ttf\n";
    return 2;
  }
  try {
    Run(argv[1], argv[2], argv[3]);
  } catch (const std::exception& error) {
    std::cerr << "glyph_generator: error: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
