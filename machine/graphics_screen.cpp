#include "machine/graphics_screen.h"

#include <array>
#include <cctype>
#include <string>

#include "machine/fonts.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {
// The driver table; Open knows only the VGA driver, and only once registered.
constexpr std::array<std::string_view, 3> kDriverTable = {"CGA", "VGA", "HERC"};
constexpr int kDriverNumberBase = 10;
constexpr int kErrorDriverNotFound = -3;
constexpr int kErrorInvalidDriver = -4;
constexpr int kCellSize = 8;
}  // namespace

void GraphicsScreen::Initialise() {
  vgaRegistered_ = false;
  open_ = false;
}

int GraphicsScreen::RegisterLinkedDriver(const GraphicsDriverImage& image) {
  if (image.name != kVgaDriverImage.name) return kErrorInvalidDriver;
  vgaRegistered_ = true;
  return kVgaDriver;
}

int GraphicsScreen::InstallDriverByName(std::string_view name) {
  std::string upper(name);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (std::size_t place = 0; place < kDriverTable.size(); ++place) {
    if (kDriverTable[place] == upper) return static_cast<int>(place) + kDriverNumberBase;
  }
  return kErrorDriverNotFound;
}

void GraphicsScreen::Open(int driver, int mode, std::string_view /*driverPath*/) {
  if (driver != kVgaDriver || mode != kVgaHighMode || !vgaRegistered_) return;
  if (!open_) savedMode_ = machine_.mode;
  open_ = true;
  machine_.mode = VideoMode::Graphics;
  machine_.pixels.Fill(0);
  machine_.pixels.runs.clear();
  colour_ = 15;
  horizontal_ = kAlignLeft;
  vertical_ = kAlignTop;
  machine_.Touch();
}

void GraphicsScreen::Close() {
  if (!open_) return;
  open_ = false;
  machine_.mode = savedMode_;
  machine_.text.Reset(machine_.TextRows(), kNormalAttribute);
  machine_.Touch();
}

void GraphicsScreen::RequireOpen() {
  if (!open_) console_.EndWithLine(kExitGraphicsError, kGraphicsNotInitialised);
}

void GraphicsScreen::Clear() {
  RequireOpen();
  machine_.pixels.Fill(0);
  machine_.pixels.runs.clear();
  machine_.Touch();
}

void GraphicsScreen::SetColour(int colour) {
  RequireOpen();
  colour_ = static_cast<std::uint8_t>(colour & 0x0F);
}

void GraphicsScreen::SetTextAlignment(int horizontal, int vertical) {
  if (horizontal < kAlignLeft || horizontal > kAlignRight) return;
  if (vertical < kAlignBottom || vertical > kAlignTop) return;
  RequireOpen();
  horizontal_ = horizontal;
  vertical_ = vertical;
}

// Character k fills the 8x8 cell from x + 8k, with the text's left and
// bottom edge aligned as set. Only set glyph pixels are painted. A cell not
// wholly on the screen is skipped; a negative start draws nothing; code 0
// ends the text.
void GraphicsScreen::DrawText(int x, int y, std::string_view text) {
  RequireOpen();
  const std::string_view shown = text.substr(0, text.find('\0'));
  const int width = static_cast<int>(shown.size()) * kCellSize;
  int left = x;
  if (horizontal_ == kAlignCentreH) left = x - width / 2;
  if (horizontal_ == kAlignRight) left = x - width;
  int top = y;
  if (vertical_ == kAlignBottom) top = y - kCellSize;
  if (vertical_ == kAlignCentreV) top = y - kCellSize / 2;
  if (left < 0) return;

  PixelPlane& plane = machine_.pixels;
  TextRun run{left, top, colour_, {}};
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const int cellLeft = left + static_cast<int>(k) * kCellSize;
    if (cellLeft + kCellSize > kGraphicsWidth || top < 0 || top + kCellSize > kGraphicsHeight) continue;
    const auto& glyph = GraphicsGlyph(static_cast<std::uint8_t>(shown[k]));
    for (int row = 0; row < kCellSize; ++row) {
      for (int column = 0; column < kCellSize; ++column) {
        if (glyph[row] & (0x80 >> column)) plane.Set(cellLeft + column, top + row, colour_);
      }
    }
    run.text.push_back(shown[k]);
  }
  if (!run.text.empty()) {
    // Drawing the same text again paints the same pixels: keep one run of it,
    // as the newest, so a menu redrawn over itself adds nothing.
    std::erase(plane.runs, run);
    plane.runs.push_back(std::move(run));
    machine_.Touch();
  }
}

}  // namespace tyx
