/*
 * Turns the machine's screen into a pair of files, a palette PNG and a JSON dump, and checks
 * beforehand that a folder can take them. WriteSnapshot writes the picture first and the text
 * second, and deletes the picture if the text fails. System errors travel as errno values to Fail,
 * which throws them as SnapshotError; once a file is open, a failed write also closes and removes
 * it. SnapshotJson only builds a string and touches no file.
 */
#include "hosts/headless/snapshot.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/cp437.h"
#include "machine/escaped_text.h"
#include "machine/palette.h"

namespace tyx {

namespace {

// Escapes just the quote and the backslash, so the text passed in must hold no control characters,
// which JSON forbids in raw form.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (const char ch : utf8) {
    if (ch == '"' || ch == '\\') out.push_back('\\');
    out.push_back(ch);
  }
  out.push_back('"');
}

const char* kHexDigits = "0123456789ABCDEF";

// An error of 0 means no system reason was recorded; it is reported as EIO, because strerror(0)
// would describe a success.
[[noreturn]] void Fail(const std::filesystem::path& path, int error) {
  throw SnapshotError("cannot write the snapshot \"" + EscapedText(path.string()) +
                      "\": " + std::strerror(error ? error : EIO));
}

// Closes a file that failed, removes it and throws.
[[noreturn]] void Abandon(std::FILE* file, const std::filesystem::path& path, int error) {
  // The error came in by value, so fclose and remove may change errno without losing the reason.
  std::fclose(file);
  std::remove(path.c_str());
  Fail(path, error);
}

// Flushes and closes, so a full disk is noticed here, not lost.
void Finish(std::FILE* file, const std::filesystem::path& path) {
  if (std::fflush(file) != 0) Abandon(file, path, errno);
  // The stream is gone even when fclose fails, so Abandon, which would close it a second time,
  // can't be used here.
  if (std::fclose(file) != 0) {
    const int error = errno;
    std::remove(path.c_str());
    Fail(path, error);
  }
}

void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) Fail(path, errno);
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) Abandon(file, path, errno);
  Finish(file, path);
}

}  // namespace

void PrepareSnapshotFolder(const std::filesystem::path& directory) {
  const std::string quoted = QuotedText(directory.string());
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  // The folder's existence decides, not the error code, which serves only to explain a failure.
  if (!std::filesystem::is_directory(directory)) {
    throw SnapshotError("cannot make the snapshot folder " + quoted +
                        (error ? ": " + error.message() : ": it is not a folder"));
  }
  // mkstemp overwrites the six X's in place with a unique ending, so the probe can't hit an
  // existing file and unlink gets the real name.
  std::string probe = (directory / ".tyx-apply-probe-XXXXXX").string();
  int failure = 0;
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    failure = errno;
  } else {
    // A short write need not set errno; a value still 0 afterwards is taken as a full disk.
    errno = 0;
    if (::write(fd, "\n", 1) != 1) failure = errno ? errno : ENOSPC;
    if (::close(fd) != 0 && !failure) failure = errno;
    ::unlink(probe.c_str());
  }
  if (failure) throw SnapshotError("cannot write snapshots to the folder " + quoted + ": " + std::strerror(failure));
}

void WriteIndexedPng(const std::filesystem::path& path, const IndexedFrame& frame) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) Fail(path, errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    Abandon(file, path, ENOMEM);
  }
  // Cleared so that a libpng error with no system cause arrives as 0 and not as some older errno.
  errno = 0;
  // libpng reports errors by jumping back here. The jump skips destructors, so declare no object
  // that needs one between here and png_write_end.
  if (setjmp(png_jmpbuf(png))) {
    const int error = errno;
    png_destroy_write_struct(&png, &info);
    Abandon(file, path, error);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // Entries are packed as 0xRRGGBB and the cast keeps the low byte: 0xAA5500 gives red 0xAA,
    // green 0x55, blue 0.
    palette[i].red = static_cast<png_byte>(kVgaPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kVgaPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kVgaPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    // Rows lie end to end, one byte per pixel: at width 640, row 2 starts at byte 1280.
    png_write_row(png, frame.pixels.data() + static_cast<std::size_t>(y) * frame.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  Finish(file, path);
}

std::string SnapshotJson(const Machine& machine, std::uint64_t elapsedMs) {
  std::string out = "{\"mode\": ";
  out += machine.InGraphics() ? "\"graphics\"" : "\"text\"";
  out += ", \"elapsed_ms\": " + std::to_string(elapsedMs);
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
  // The machine counts cells from 0, the dump from 1.
  out += ", \"cursor\": {\"column\": " + std::to_string(text.cursorColumn + 1) +
         ", \"row\": " + std::to_string(text.cursorRow + 1) + "}";
  std::string lines = ", \"lines\": [";
  // Starts by closing the lines array, since both arrays grow in the same pass and are joined at
  // the end.
  std::string attributes = "],\n\"attributes\": [";
  for (int row = 0; row < text.Rows(); ++row) {
    std::string rowText;
    std::string rowAttributes;
    for (int column = 0; column < text.Columns(); ++column) {
      const TextCell cell = text.At(column, row);
      rowText.push_back(static_cast<char>(cell.ch));
      // Two digits per cell, high nibble first: 0x1F becomes "1F", so column c, counted from 0, is
      // at offset 2c.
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

void WriteSnapshot(const std::filesystem::path& directory, const std::string& name, const Machine& machine,
                   std::uint64_t elapsedMs) {
  const std::filesystem::path png = directory / (name + ".png");
  // Outside the try because a failed picture removes its own file.
  WriteIndexedPng(png, RenderFrame(machine));
  try {
    WriteTextFile(directory / (name + ".json"), SnapshotJson(machine, elapsedMs));
  } catch (const SnapshotError&) {
    std::remove(png.c_str());  // a snapshot is the pair
    throw;
  }
}

}  // namespace tyx
