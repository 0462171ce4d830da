#pragma once
// The core model of the PC the program runs on: a text screen, a 640x480
// plane of colour numbers, which of the two is shown, the keyboard and the
// program's clock. The facades (console, graphics_screen) change this model;
// hosts show it and feed it keys. Nothing here blocks or talks to a device.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tyx {

// Video modes by their adapter numbers.
enum class VideoMode : int {
  Text80x25 = 3,    // 8x16 font, 25 rows
  Text80x50 = 259,  // 3 + 256: 8x8 font, 50 rows
  Graphics = 18,    // 640x480, 16 colours
};

inline constexpr int kTextColumns = 80;
inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 480;
inline constexpr std::uint8_t kNormalAttribute = 7;  // light grey on black

struct TextCell {
  std::uint8_t ch = ' ';
  std::uint8_t attribute = kNormalAttribute;  // bits 0-3 fg, 4-6 bg, 7 blink
  bool operator==(const TextCell&) const = default;
};

// The text screen: 80 columns and 25 or 50 rows of cells, and the cursor.
// Cursor coordinates are kept from 0 here; the console speaks from 1.
class TextScreen {
 public:
  TextScreen();
  void Reset(int rows, std::uint8_t attribute);  // blank, cursor home
  int Columns() const { return kTextColumns; }
  int Rows() const { return rows_; }
  TextCell& At(int column, int row) { return cells_[row * kTextColumns + column]; }
  const TextCell& At(int column, int row) const { return cells_[row * kTextColumns + column]; }
  const std::vector<TextCell>& Cells() const { return cells_; }
  void Fill(TextCell cell);
  void ScrollUp(std::uint8_t blankAttribute);  // one row; the new bottom row blank
  int cursorColumn = 0;
  int cursorRow = 0;

 private:
  int rows_ = 25;
  std::vector<TextCell> cells_;
};

// A run of text drawn on the graphics screen: where its cells start (left
// and top edge in pixels), its colour and its characters. Kept beside the
// pixels for hosts that can show only characters.
struct TextRun {
  int left = 0;
  int top = 0;
  std::uint8_t colour = 0;
  std::string text;  // code page 437
  bool operator==(const TextRun&) const = default;
};

// The 640x480 plane of colour numbers.
class PixelPlane {
 public:
  PixelPlane();
  std::uint8_t At(int x, int y) const { return pixels_[y * kGraphicsWidth + x]; }
  void Set(int x, int y, std::uint8_t colour) { pixels_[y * kGraphicsWidth + x] = colour; }
  void Fill(std::uint8_t colour);
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  std::vector<TextRun> runs;  // drawn since the last clear

 private:
  std::vector<std::uint8_t> pixels_;
};

// One key press as the keyboard delivers it: a code, and for an extended
// key (function and cursor keys) a 0 followed by its scan code.
struct KeyPress {
  std::uint8_t code = 0;
  std::optional<std::uint8_t> scanCode;  // set for extended keys: code is 0
  static KeyPress Plain(std::uint8_t c) { return {c, std::nullopt}; }
  static KeyPress Extended(std::uint8_t scan) { return {0, scan}; }
  bool operator==(const KeyPress&) const = default;
};

// The keyboard: a queue of key presses, the second code of an extended key
// that has been half read, and the Ctrl-Break flag.
class Keyboard {
 public:
  void Press(KeyPress key) { queue_.push_back(key); }
  void PressBreak() { break_ = true; }
  bool HasCode() const { return pending_.has_value() || !queue_.empty(); }
  // The next code: the pending second code if any, else the first code of
  // the next press (whose scan code, for an extended key, becomes pending).
  // Only call when HasCode().
  std::uint8_t TakeCode();
  void DropPending() { pending_.reset(); }
  void DropTypeAhead() { queue_.clear(); pending_.reset(); }
  bool BreakPending() const { return break_; }
  void ClearBreak() { break_ = false; }
  std::size_t Queued() const { return queue_.size(); }
  const std::optional<std::uint8_t>& Pending() const { return pending_; }

 private:
  std::deque<KeyPress> queue_;
  std::optional<std::uint8_t> pending_;
  bool break_ = false;
};

// The machine: everything a host shows and everything the facades change.
struct Machine {
  VideoMode mode = VideoMode::Text80x25;
  TextScreen text;
  PixelPlane pixels;
  Keyboard keyboard;
  std::uint64_t clockMs = 0;  // the program's clock: advanced by pauses and key waits
  // Counts every change of the picture, so hosts can tell whether to redraw.
  std::uint64_t pictureVersion = 0;
  void Touch() { ++pictureVersion; }
  int TextRows() const { return mode == VideoMode::Text80x50 ? 50 : 25; }
  bool InGraphics() const { return mode == VideoMode::Graphics; }
};

}  // namespace tyx
