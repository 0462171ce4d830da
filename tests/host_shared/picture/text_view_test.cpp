/*
 * Checks how a window smaller than the screen is placed over it and then drawn. A one-axis step
 * rule comes first, then windows that follow the text cursor or the drawn text, with their row
 * count worked out from an output size in pixels. The last test hands such a window to the
 * presenter, whose output must equal the rendered frame cropped and scaled by hand.
 */
#include "host_shared/picture/text_view.h"

#include <gtest/gtest.h>

#include <string>

#include "host_shared/picture/picture_presenter.h"

namespace tyx::picture {
namespace {

TEST(TextView, FollowsInStepsThatKeepThePromptAndTheAnswerInView) {
  struct Case {
    const char* what;
    int previous, window, total, first, last, start;
  };
  // With a window of 43 a third is 14. A last cell of 47 needs a start of at least 47 + 1 - 43 =
  // 5, and 14 more gives 19. A last cell of 43 would give 15 the same way, but that hides the
  // first cell at 4, so the start is 4. A last cell of 79 would give 51, held to 80 - 43 = 37.
  const Case cases[] = {
      {"all of it fits: no move", 0, 43, 80, 4, 14, 0},
      {"the screen is no wider than the window", 30, 80, 80, 4, 70, 0},
      {"typing past the edge: a step of a third, the prompt kept", 0, 43, 80, 4, 43, 4},
      {"an answer longer than the window: the cursor with room to type", 4, 43, 80, 4, 47, 19},
      {"typing inside the view moves nothing", 19, 43, 80, 47, 50, 19},
      {"back to a short answer: the prompt shows again", 19, 43, 80, 4, 14, 4},
      {"never past the end", 30, 43, 80, 70, 79, 37},
      {"rows: the cursor's row, a step down", 0, 13, 25, 17, 17, 9},
      {"rows: back up", 9, 13, 25, 3, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FollowInSteps(c.previous, c.window, c.total, c.first, c.last), c.start) << c.what;
  }
}

TEST(TextView, AWindowOfColumnsShowsTheRowsThatFitAndFollowsTheCursor) {
  Machine machine;
  const std::string prompt = "Handle ?  ";
  for (std::size_t i = 0; i < prompt.size(); ++i) machine.text.At(4 + static_cast<int>(i), 7).ch = static_cast<std::uint8_t>(prompt[i]);
  machine.text.cursorRow = 7;
  machine.text.cursorColumn = 14;
  // A phone in portrait: 390 CSS px at 3 device pixels each, 43 columns of 9 px.
  const TextWindow view = FollowCursor(machine, {}, 43, 1170, 1500);
  EXPECT_EQ(view.columns, 43);
  // A cell is 1170/43 = 27.2 px wide and 27.2 x 2 x 1.2 = 65.3 px tall: 22 rows.
  EXPECT_EQ(view.rows, 22);
  EXPECT_EQ(view.column, 0);
  EXPECT_EQ(view.row, 0);
  // A 23rd row would bring the height to about 1502 px, just over the limit.
  EXPECT_LE(WindowHeightAt(view, machine.mode, 1170), 1500);

  machine.text.cursorRow = 24;
  machine.text.cursorColumn = 60;
  const TextWindow moved = FollowCursor(machine, view, 43, 1170, 1500);
  EXPECT_LE(moved.column, 60);
  EXPECT_GT(moved.column + moved.columns, 60);
  // The cursor is on the last row, so the start is held where rows 3 to 24 show.
  EXPECT_EQ(moved.row, 25 - 22);
}

TEST(TextView, AGraphicsWindowStandsWhereTheTextIsAndPansWithinTheScreen) {
  Machine machine;
  machine.mode = VideoMode::Graphics;
  // A menu's lines: 12 characters from x 260, y 192 to 237.
  for (const int top : {192, 207, 218, 229}) machine.pixels.runs.push_back({260, top, 9, std::string(12, 'x')});
  // Portrait: 43 columns of 8x8 cells at 1170 px; square pixels, so all 60 rows fit in 2190.
  TextWindow view = FollowText(machine, 43, 1170, 2190);
  EXPECT_EQ(view.columns, 43);
  EXPECT_EQ(view.rows, 60);
  // Columns 32..44 centred in 43: from 17; rows all.
  EXPECT_EQ(view.column, 17);
  EXPECT_EQ(view.row, 0);
  // 43 columns are 344 source pixels, so 480 rows come to 1632 px, within the 2190 given.
  EXPECT_EQ(WindowHeightAt(view, VideoMode::Graphics, 1170), 1170 * 480 / 344);

  // Landscape: all 80 columns at 2532 px, the rows that fit in 990: 990 / (2532 / 640) = 250 px, 31 rows.
  view = FollowText(machine, 80, 2532, 990);
  EXPECT_EQ(view.rows, 31);
  EXPECT_EQ(view.column, 0);
  // Six rows in 31 leave 25 spare, 12 of them above: 24 - 12 = 12.
  EXPECT_EQ(view.row, 12);  // rows 24..29 centred

  // Text wider than the window: from its left edge, the rest a pan away.
  machine.pixels.runs.push_back({72, 92, 4, std::string(66, 'x')});
  // The text now spans columns 9 to 74, 66 in all against a window of 43.
  view = FollowText(machine, 43, 1170, 2190);
  EXPECT_EQ(view.column, 9);
  EXPECT_EQ(MovedWindow(view, 100, 0, 80, 60).column, 80 - 43);
  EXPECT_EQ(MovedWindow(view, -100, -3, 80, 60).column, 0);
  EXPECT_EQ(MovedWindow(view, 0, -3, 80, 60).row, 0);
}

TEST(TextView, ThePresenterShowsTheWindowsCellsScaledAndAnotherWindowWhole) {
  Machine machine;
  machine.text.At(40, 10).ch = 'X';
  IndexedFrame whole = RenderFrame(machine);
  const TextWindow view{40, 10, 20, 5};
  IndexedFrame cropped;
  // Cells are 8 by 16 pixels here, so the window's corner is at pixel 320, 160 of the whole frame.
  CropFrame(whole, view, 16, cropped);
  ASSERT_EQ(cropped.width, 160);
  ASSERT_EQ(cropped.height, 80);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(cropped.At(x, y), whole.At(320 + x, 160 + y));
  }

  struct Surface : PictureSurface {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(320 * 160);
    // The rectangle can be ignored because the area starts at the origin and is as wide as the
    // pitch.
    Pixels Begin(Rect, bool) override { return {pixels.data(), 320}; }
    void End(Rect, int, int) override {}
  } surface;
  PicturePresenter presenter;
  const Rect area{0, 0, 320, 160};
  EXPECT_TRUE(presenter.Present(machine, {}, area, surface, &view).whole);
  std::vector<std::uint32_t> expected(320 * 160);
  PictureScaler().Scale(cropped, {320, 160}, expected.data(), 320);
  EXPECT_EQ(surface.pixels, expected);
  EXPECT_TRUE(presenter.Shows(machine, {}, &view));
  // The machine is unchanged, yet the full screen is a different picture from the window just
  // presented.
  EXPECT_FALSE(presenter.Shows(machine, {}));
  const TextWindow next{41, 10, 20, 5};
  EXPECT_TRUE(presenter.Present(machine, {}, area, surface, &next).whole);
}

}  // namespace
}  // namespace tyx::picture
