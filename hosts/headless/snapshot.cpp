#include "hosts/headless/snapshot.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/palette.h"

namespace tyx {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (const char ch : utf8) {
    if (ch == '"' || ch == '\\') out.push_back('\\');
    out.push_back(ch);
  }
  out.push_back('"');
}

const char* kHexDigits = "0123456789ABCDEF";

}  // namespace

void WriteIndexedPng(const std::filesystem::path& path, const IndexedFrame& frame) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot start a PNG for " + path.string());
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path.string());
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(kVgaPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kVgaPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kVgaPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    png_write_row(png, frame.pixels.data() + static_cast<std::size_t>(y) * frame.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}

std::string SnapshotJson(const Machine& machine) {
  std::string out = "{\"mode\": ";
  out += machine.InGraphics() ? "\"graphics\"" : "\"text\"";
  out += ", \"elapsed_ms\": " + std::to_string(machine.clockMs);
  if (machine.InGraphics()) {
    out += ", \"runs\": [";
    bool first = true;
    for (const TextRun& run : machine.pixels.runs) {
      out += first ? "\n  " : ",\n  ";
      first = false;
      out += "{\"left\": " + std::to_string(run.left) + ", \"top\": " + std::to_string(run.top) +
             ", \"colour\": " + std::to_string(run.colour) + ", \"text\": ";
      AppendJsonString(out, Cp437ToUtf8(run.text));
      out += "}";
    }
    out += "]}\n";
    return out;
  }
  const TextScreen& text = machine.text;
  out += ", \"columns\": " + std::to_string(text.Columns()) + ", \"rows\": " + std::to_string(text.Rows());
  out += ", \"cursor\": {\"column\": " + std::to_string(text.cursorColumn + 1) +
         ", \"row\": " + std::to_string(text.cursorRow + 1) + "}";
  std::string lines = ", \"lines\": [";
  std::string attributes = "],\n\"attributes\": [";
  for (int row = 0; row < text.Rows(); ++row) {
    std::string rowText;
    std::string rowAttributes;
    for (int column = 0; column < text.Columns(); ++column) {
      const TextCell cell = text.At(column, row);
      rowText.push_back(static_cast<char>(cell.ch));
      rowAttributes.push_back(kHexDigits[cell.attribute >> 4]);
      rowAttributes.push_back(kHexDigits[cell.attribute & 0x0F]);
    }
    lines += row == 0 ? "\n  " : ",\n  ";
    AppendJsonString(lines, Cp437ToUtf8(rowText));
    attributes += row == 0 ? "\n  " : ",\n  ";
    AppendJsonString(attributes, rowAttributes);
  }
  out += lines + attributes + "]}\n";
  return out;
}

void WriteSnapshot(const std::filesystem::path& directory, const std::string& name, const Machine& machine) {
  WriteIndexedPng(directory / (name + ".png"), RenderFrame(machine));
  std::ofstream json(directory / (name + ".json"), std::ios::binary);
  json << SnapshotJson(machine);
  if (!json.flush()) throw std::runtime_error("cannot write " + (directory / (name + ".json")).string());
}

}  // namespace tyx
