// The painter's plain ANSI dialect, for bulletin-board terminals: code page
// 437 bytes and only the sequences every such terminal knows.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "host_shared/terminal/terminal_painter.h"

namespace tyx::testing {
namespace {

// Every escape sequence in bytes, and the other bytes below 32.
struct Spoken {
  std::vector<std::string> sequences;
  std::string controls;
  std::string text;
};

Spoken Split(const std::string& bytes) {
  Spoken spoken;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    if (byte == 0x1B) {
      std::size_t end = pos + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      spoken.sequences.push_back(bytes.substr(pos, end + 1 - pos));
      pos = end + 1;
    } else {
      if (byte < 32) spoken.controls.push_back(static_cast<char>(byte));
      else spoken.text.push_back(static_cast<char>(byte));
      ++pos;
    }
  }
  return spoken;
}

TEST(PlainAnsi, SpeaksOnlyWhatBulletinBoardTerminalsKnow) {
  CellGrid grid;
  grid.Reset(16, 16);
  for (int code = 0; code < 256; ++code) {
    grid.At(code % 16, code / 16) = TermCell{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code % 16),
                                             static_cast<std::uint8_t>(code / 16 % 8), code % 3 == 0};
  }
  grid.cursor = CellPosition{3, 4};
  TerminalPainter painter(PlainAnsiOptions());
  std::string out;
  painter.Paint(grid, out);
  const Spoken spoken = Split(out);

  // Cursor position and moves, erase, SGR with 0, 1, 5, 30-37 and 40-47.
  const std::regex known(R"(\x1B\[(\d*(;\d+)?[HABCD]|2J|(\d+(;\d+)*)?m))");
  for (const std::string& sequence : spoken.sequences) {
    EXPECT_TRUE(std::regex_match(sequence, known)) << sequence.substr(1);
    if (sequence.back() != 'm') continue;
    std::istringstream body(sequence.substr(2, sequence.size() - 3));
    for (std::string number; std::getline(body, number, ';');) {
      const int n = number.empty() ? 0 : std::stoi(number);
      EXPECT_TRUE(n == 0 || n == 1 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47)) << sequence.substr(1);
    }
  }
  // No control byte but the cursor's own moves; one code page 437 byte a
  // cell, never UTF-8 (left out: the bottom-right cell, and the top-left
  // one, a blank on black as the cleared screen is).
  for (const char control : spoken.controls) EXPECT_TRUE(control == '\b' || control == '\r') << int(control);
  EXPECT_EQ(spoken.text.size(), 254u);
  EXPECT_NE(spoken.text.find('\xB3'), std::string::npos);
}

TEST(PlainAnsi, BrightColoursAreBoldAndTurningThemOffIsAReset) {
  TerminalPainter painter(PlainAnsiOptions());
  std::string out;
  painter.AppendPen(TermCell{'A', 15, 0, false}, out);   // White
  painter.AppendPen(TermCell{'A', 9, 0, false}, out);    // LightBlue: still bold
  painter.AppendPen(TermCell{'A', 1, 1, false}, out);    // Blue on blue: bold off
  painter.AppendPen(TermCell{'A', 1, 1, true}, out);     // blinking
  painter.AppendPen(TermCell{'A', 1, 1, false}, out);    // blink off
  EXPECT_EQ(out, "\x1B[0;1;37;40m\x1B[34m\x1B[0;34;44m\x1B[5m\x1B[0;34;44m");
}

TEST(PlainAnsi, TheBottomRightCellIsNeverWritten) {
  CellGrid grid;
  grid.Reset(80, 25, TermCell{'x', 7, 0, false});
  TerminalPainter painter(PlainAnsiOptions());
  std::string out;
  painter.Paint(grid, out);
  const Spoken spoken = Split(out);
  EXPECT_EQ(spoken.text.size(), 80u * 25u - 1u);
}

TEST(PlainAnsi, ControlCodesAreSentAsPrintableLookAlikes) {
  const auto glyphs = Cp437Glyphs();
  for (int code = 0; code < 256; ++code) {
    const std::string& bytes = (*glyphs)[code];
    ASSERT_EQ(bytes.size(), 1u) << code;
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (code >= 32 && code != 127) {
      EXPECT_EQ(byte, code);
    } else {
      EXPECT_TRUE(byte >= 32 && byte != 127) << code;
    }
  }
  EXPECT_EQ((*glyphs)[0x1B], "<");  // Esc's picture is a left arrow, and it never starts a sequence
}

}  // namespace
}  // namespace tyx::testing
