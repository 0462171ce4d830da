#pragma once
// The graphics screen: a 640x480, 16-colour screen with a linked-in VGA
// driver, on which text is drawn in the 8x8 default font. Graphics calls
// while the screen is closed end the program with a line on the console.
#include <cstdint>
#include <string_view>

#include "machine/console.h"
#include "machine/machine.h"

namespace tyx {

// The driver that is part of the program; registering it makes "VGA"
// available to Open, so no driver file is ever read.
struct GraphicsDriverImage {
  std::string_view name;
};
inline constexpr GraphicsDriverImage kVgaDriverImage{"VGA"};

inline constexpr int kVgaDriver = 11;  // "VGA" is place 1 of the table, + 10
inline constexpr int kVgaHighMode = 2;  // 640x480, 16 colours

enum TextHorizontal : int { kAlignLeft = 0, kAlignCentreH = 1, kAlignRight = 2 };
enum TextVertical : int { kAlignBottom = 0, kAlignCentreV = 1, kAlignTop = 2 };

inline constexpr std::string_view kGraphicsNotInitialised =
    "Graphics Error: Graphics not initialized (open the graphics screen first)";

class GraphicsScreen {
 public:
  GraphicsScreen(Machine& machine, Console& console) : machine_(machine), console_(console) {}

  // The library's state at start-up: closed, no driver registered.
  void Initialise();
  // Result: the driver number, or a negative error when the image is unknown.
  int RegisterLinkedDriver(const GraphicsDriverImage& image);
  // Compares the name in upper case with the driver table; place + 10.
  int InstallDriverByName(std::string_view name);
  // Opens 640x480, all black, when the driver is registered; otherwise
  // nothing opens and nothing is shown.
  void Open(int driver, int mode, std::string_view driverPath = "");
  // Restores the saved video mode (the text screen returns blank); does
  // nothing when already closed.
  void Close();
  void Clear();
  void SetColour(int colour);
  void SetTextAlignment(int horizontal, int vertical);
  // Draws text at (x, y) as aligned; see graphics_screen.cpp for clipping.
  void DrawText(int x, int y, std::string_view text);

  bool IsOpen() const { return open_; }
  std::uint8_t Colour() const { return colour_; }

 private:
  void RequireOpen();

  Machine& machine_;
  Console& console_;
  bool vgaRegistered_ = false;
  bool open_ = false;
  VideoMode savedMode_ = VideoMode::Text80x25;
  std::uint8_t colour_ = 15;
  int horizontal_ = kAlignLeft;
  int vertical_ = kAlignTop;
};

}  // namespace tyx
