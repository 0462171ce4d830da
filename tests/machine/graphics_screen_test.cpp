/*
 * Opens a graphics screen on a simulated machine and checks driver set-up, mode switching, text
 * placement, clipping and calls made while closed. OpenScreen runs the required order: initialise,
 * register the driver, open. Drawing tests then paint full blocks, whose 8x8 cells are solid, so
 * the bounds found by PaintedExtent give the exact cell positions. Some also read the text runs
 * recorded beside the pixels.
 */
#include <gtest/gtest.h>

#include "machine/fonts.h"
#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

// The start values are inverted so that the first painted pixel replaces all four. If nothing is
// painted, right stays -1 and left stays 10000.
struct Extent {
  int left = 10000, top = 10000, right = -1, bottom = -1;
};

// Pixel value 0 counts as unpainted, so text drawn in colour 0 would not be found. The bounds are
// inclusive.
Extent PaintedExtent(const Machine& machine) {
  Extent e;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (machine.pixels.At(x, y) == 0) continue;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
    }
  }
  return e;
}

void OpenScreen(Rig& rig) {
  rig.graphics.Initialise();
  rig.graphics.RegisterLinkedDriver(kVgaDriverImage);
  rig.graphics.Open(rig.graphics.InstallDriverByName("vga"), kVgaHighMode);
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_TRUE(rig.graphics.IsOpen());
}

TEST(GraphicsScreen, InstallDriverByNameComparesInUpperCase) {
  Rig rig;
  EXPECT_EQ(rig.graphics.InstallDriverByName("vga"), 11);
  EXPECT_EQ(rig.graphics.InstallDriverByName("VgA"), 11);
  EXPECT_LT(rig.graphics.InstallDriverByName("svga"), 0);
}

TEST(GraphicsScreen, OpenNeedsTheRegisteredDriverAndSurvivesClose) {
  Rig rig;
  rig.graphics.Initialise();
  // 11 is the number InstallDriverByName gives for "vga". Knowing the number is not enough: Open
  // has no effect until the driver image is registered, and that registration outlasts Close.
  rig.graphics.Open(11, 2);
  EXPECT_FALSE(rig.graphics.IsOpen());  // nothing registered: nothing opens
  EXPECT_EQ(rig.machine.mode, VideoMode::Text80x25);
  rig.graphics.RegisterLinkedDriver(kVgaDriverImage);
  rig.graphics.Open(11, 2);
  EXPECT_EQ(rig.machine.mode, VideoMode::Graphics);
  rig.graphics.Close();
  EXPECT_EQ(rig.machine.mode, VideoMode::Text80x25);
  rig.graphics.Close();  // a second close changes nothing
  EXPECT_EQ(rig.machine.mode, VideoMode::Text80x25);
  rig.graphics.Open(11, 2);  // no new registration needed
  EXPECT_TRUE(rig.graphics.IsOpen());
  EXPECT_EQ(rig.graphics.Colour(), 15);
}

TEST(GraphicsScreen, CloseRestoresTheSavedModeBlank) {
  Rig rig;
  rig.console.SetTextMode(259);
  rig.console.WriteText("text");
  OpenScreen(rig);
  rig.graphics.Close();
  // The screen returns to the 50-row mode that was set before opening, not to the 80x25 default,
  // and the earlier text is not brought back.
  EXPECT_EQ(rig.machine.mode, VideoMode::Text80x50);
  EXPECT_EQ(rig.Row(1, 1, 4), "    ");
}

TEST(GraphicsScreen, DrawTextAtLeftBottomFillsTheCellsAboveY) {
  Rig rig;
  OpenScreen(rig);
  rig.graphics.SetTextAlignment(kAlignLeft, kAlignBottom);
  rig.graphics.SetColour(4 + 16);  // modulo 16
  // With bottom alignment y is the edge just below the text: y = 100 paints rows 92 to 99. Two
  // cells of 8 pixels from x = 72 reach column 87. The recorded run holds the top edge, 92, not
  // the y that was passed.
  rig.graphics.DrawText(72, 100, "\xDB\xDB");  // full blocks
  const Extent e = PaintedExtent(rig.machine);
  EXPECT_EQ(e.left, 72);
  EXPECT_EQ(e.right, 87);
  EXPECT_EQ(e.top, 92);
  EXPECT_EQ(e.bottom, 99);
  EXPECT_EQ(rig.machine.pixels.At(72, 92), 4);
  ASSERT_EQ(rig.machine.pixels.runs.size(), 1u);
  EXPECT_EQ(rig.machine.pixels.runs[0], (TextRun{72, 92, 4, "\xDB\xDB"}));
}

TEST(GraphicsScreen, DrawTextClipsCellsOffTheScreenAndStopsAtCodeZero) {
  Rig rig;
  OpenScreen(rig);
  rig.graphics.SetTextAlignment(kAlignLeft, kAlignBottom);
  // Cells are dropped whole: the third would cover 633 to 640, so painting ends at 632, the last
  // column of the second, and the recorded run is shortened to match.
  rig.graphics.DrawText(617, 20, "\xDB\xDB\xDB");  // cells at 617, 625, 633: the last is off
  EXPECT_EQ(PaintedExtent(rig.machine).right, 632);
  EXPECT_EQ(rig.machine.pixels.runs.back().text, "\xDB\xDB");

  // Clear empties the recorded runs as well as the pixels, so the extent measured below covers
  // only the later calls.
  rig.graphics.Clear();
  EXPECT_TRUE(rig.machine.pixels.runs.empty());
  rig.graphics.DrawText(0, 7, "\xDB");  // top edge above the screen: skipped
  rig.graphics.DrawText(-1, 50, "\xDB");  // negative start: nothing at all
  // The explicit length carries the zero byte into the call; only the block before it is painted,
  // at 8 to 15.
  rig.graphics.DrawText(8, 50, std::string_view("\xDB\0\xDB", 3));
  const Extent e = PaintedExtent(rig.machine);
  EXPECT_EQ(e.left, 8);
  EXPECT_EQ(e.right, 15);
}

TEST(GraphicsScreen, AlignmentMovesTheTextCells) {
  struct Case {
    int horizontal, vertical, left, top;
  };
  // Two cells are 16 wide and 8 high. From 100, centring gives 100 - 8 = 92 across and 100 - 4 =
  // 96 down, right alignment gives 84, and bottom alignment gives 92.
  for (const Case c : {Case{kAlignCentreH, kAlignBottom, 92, 92}, Case{kAlignRight, kAlignBottom, 84, 92},
                       Case{kAlignLeft, kAlignTop, 100, 100}, Case{kAlignLeft, kAlignCentreV, 100, 96}}) {
    Rig rig;
    OpenScreen(rig);
    rig.graphics.SetTextAlignment(c.horizontal, c.vertical);
    rig.graphics.DrawText(100, 100, "\xDB\xDB");
    const Extent e = PaintedExtent(rig.machine);
    EXPECT_EQ(e.left, c.left) << c.horizontal << "," << c.vertical;
    EXPECT_EQ(e.top, c.top) << c.horizontal << "," << c.vertical;
  }
}

TEST(GraphicsScreen, ZeroIsDrawnWithTheGlyphOfO) {
  Rig rig;
  OpenScreen(rig);
  rig.graphics.SetTextAlignment(kAlignLeft, kAlignTop);
  rig.graphics.DrawText(0, 0, "0");
  rig.graphics.DrawText(8, 0, "O");
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(rig.machine.pixels.At(x, y), rig.machine.pixels.At(x + 8, y)) << x << "," << y;
    }
  }
}

TEST(GraphicsScreen, CallsWhileClosedEndTheProgramWithTheErrorLine) {
  using Call = void (*)(GraphicsScreen&);
  const Call calls[] = {
      [](GraphicsScreen& g) { g.Clear(); },
      [](GraphicsScreen& g) { g.SetColour(15); },
      [](GraphicsScreen& g) { g.SetTextAlignment(0, 0); },
      [](GraphicsScreen& g) { g.DrawText(0, 10, "x"); },
  };
  for (const Call call : calls) {
    // Each call ends the program, so each gets its own Rig, and the error line is expected in row
    // 1 of a fresh screen.
    Rig rig;
    rig.graphics.Initialise();
    const ProgramExit exit = ExitOf([&] { call(rig.graphics); });
    EXPECT_EQ(exit.code, 1);
    EXPECT_EQ(exit.lastLine, kGraphicsNotInitialised);
    EXPECT_EQ(rig.Row(1).substr(0, kGraphicsNotInitialised.size()), kGraphicsNotInitialised);
    EXPECT_EQ(rig.console.CursorRow(), 2);
  }
  Rig rig;
  // Unlike the valid 0, 0 above, these values must not reach the error exit, so the range check
  // has to come before the check for an open screen.
  rig.graphics.SetTextAlignment(3, 0);  // an invalid value is ignored, also while closed
  rig.graphics.SetTextAlignment(0, -1);
}

}  // namespace
}  // namespace tyx::testing
