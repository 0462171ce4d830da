/*
 * Checks that a presenter draws no more of a machine's picture than it has to, and that the blink
 * schedule knows when the picture will next change by itself. Present compares the machine with
 * what it drew last and writes the rows that differ into a surface between Begin and End. A
 * recording surface keeps the pixels and the calls, so a partial drawing can be held against a
 * full one made by a fresh scaler. Both classes remember things by the machine's picture version,
 * so Touch must follow a change to a machine they have seen, and Forget must come before another
 * machine is shown.
 */
#include "host_shared/picture/picture_presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host_shared/picture/blink.h"
#include "host_shared/picture/blink_schedule.h"

namespace tyx::picture {
namespace {

// A surface that keeps its pixels and what each call asked of it.
class RecordingSurface : public PictureSurface {
 public:
  explicit RecordingSurface(Size size) : size_(size), pixels_(static_cast<std::size_t>(size.width * size.height)) {}
  // Gives a pointer to the area's top left pixel, with the surface's full width as the distance
  // between rows. A refused call returns empty Pixels but is still recorded in begins.
  Pixels Begin(Rect area, bool whole) override {
    begins.push_back(whole);
    if (refuse) return {};
    return {pixels_.data() + static_cast<std::size_t>(area.y * size_.width + area.x),
            static_cast<std::size_t>(size_.width)};
  }
  void End(Rect, int first, int end) override { ends.push_back({first, end}); }

  // The area's pixels as a presenter that draws everything would leave them.
  std::vector<std::uint32_t> Area(Rect area) const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < area.height; ++y) {
      for (int x = 0; x < area.width; ++x) out.push_back(pixels_[static_cast<std::size_t>((area.y + y) * size_.width + area.x + x)]);
    }
    return out;
  }

  std::vector<bool> begins;
  std::vector<std::pair<int, int>> ends;
  bool refuse = false;

 private:
  Size size_;
  std::vector<std::uint32_t> pixels_;
};

// The expected picture: rendered and scaled from nothing by a new scaler, so no state of the
// presenter under test can leak into it. The rows lie tightly packed, as Area returns them.
std::vector<std::uint32_t> Scaled(const Machine& machine, const FrameOptions& options, Size size) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width * size.height));
  PictureScaler().Scale(RenderFrame(machine, options), size, out.data(), static_cast<std::size_t>(size.width));
  return out;
}

// Wider than 4:3, so the picture takes the full height of 400 with bars at the sides, and a text
// row of 16 pixels stays 16 output rows.
constexpr Size kSurface{700, 400};

// A presenter and a surface that shows a blank text screen.
struct Presented {
  // Runs after all members are initialised, so area, although declared last, is already set.
  Presented() { presenter.Present(machine, {}, area, surface); }
  Machine machine;
  RecordingSurface surface{kSurface};
  PicturePresenter presenter;
  Rect area = FitPicture(kSurface);
};

TEST(PicturePresenter, DrawsWholeFirstThenOnlyTheRowsThatChangedAndNothingWhenNothingDid) {
  Machine machine;
  RecordingSurface surface(kSurface);
  PicturePresenter presenter;
  const Rect area = FitPicture(kSurface);

  PicturePresenter::Drawn drawn = presenter.Present(machine, {}, area, surface);
  EXPECT_TRUE(drawn.whole);
  EXPECT_EQ(drawn.first, 0);
  EXPECT_EQ(drawn.end, area.height);

  EXPECT_FALSE(presenter.Present(machine, {}, area, surface).Any());  // the same picture
  machine.Touch();                                                    // a change that changes no pixel
  EXPECT_FALSE(presenter.Present(machine, {}, area, surface).Any());
  // Neither of the two calls that drew nothing may even have begun on the surface.
  EXPECT_EQ(surface.begins.size(), 1u);

  ASSERT_EQ(area.height, 400);  // one output row per source row
  machine.text.At(3, 12).ch = 'X';  // text row 12: pixel rows 192-207
  machine.Touch();
  drawn = presenter.Present(machine, {}, area, surface);
  EXPECT_FALSE(drawn.whole);
  // Bounds and not exact rows: the glyph need not touch every one of the cell's 16 pixel rows.
  EXPECT_GE(drawn.first, 192);
  EXPECT_LE(drawn.end, 208);
  EXPECT_GT(drawn.end, drawn.first);
  // The partial drawing must leave the same pixels as a full one, so the rows it skipped were
  // right to skip.
  EXPECT_EQ(surface.Area(area), Scaled(machine, {}, {area.width, area.height}));
}

TEST(PicturePresenter, TheCursorAndTheBlinkPhaseAreChangesToo) {
  Presented shown;
  // The names bind in the order Presented declares its members, so reordering those would break
  // this line.
  auto& [machine, surface, presenter, area] = shown;
  FrameOptions cursor;
  cursor.showCursor = true;
  // The machine is untouched and has the same version; the options alone make the shown picture
  // out of date.
  EXPECT_FALSE(presenter.Shows(machine, cursor));
  EXPECT_TRUE(presenter.Present(machine, cursor, area, surface).Any());
  EXPECT_EQ(surface.Area(area), Scaled(machine, cursor, {area.width, area.height}));
}

TEST(PicturePresenter, ANewSizeOrAModeIsDrawnWholeAndARefusedSurfaceIsDrawnWholeLater) {
  Presented shown;
  auto& [machine, surface, presenter, area] = shown;

  const Rect smaller = FitPicture({320, 240});
  presenter.DrawWhole();
  EXPECT_TRUE(presenter.Present(machine, {}, smaller, surface).whole);

  machine.mode = VideoMode::Graphics;
  machine.Touch();
  EXPECT_TRUE(presenter.Present(machine, {}, smaller, surface).whole);  // 640x480 after 640x400

  surface.refuse = true;
  presenter.DrawWhole();
  EXPECT_FALSE(presenter.Present(machine, {}, smaller, surface).Any());
  surface.refuse = false;
  // Nothing asks for a whole drawing again here: the request made before the refusal has to
  // outlast it.
  EXPECT_TRUE(presenter.Present(machine, {}, smaller, surface).whole);
}

TEST(PicturePresenter, RedrawsTheLastPictureWholeInANewArea) {
  Machine machine;
  machine.text.At(0, 0).ch = 'A';
  RecordingSurface surface(kSurface);
  PicturePresenter presenter;
  EXPECT_FALSE(presenter.Redraw(FitPicture(kSurface), surface).Any());  // nothing drawn yet
  // Redraw is given no machine, so it must scale the picture kept from this call, made for another
  // size, into the new area.
  presenter.Present(machine, {}, FitPicture({400, 300}), surface);
  const Rect area = FitPicture(kSurface);
  EXPECT_TRUE(presenter.Redraw(area, surface).whole);
  EXPECT_EQ(surface.Area(area), Scaled(machine, {}, {area.width, area.height}));
}

TEST(PicturePresenter, ForgettingComparesTheNextMachineRowByRow) {
  Presented shown;
  auto& [first, surface, presenter, area] = shown;
  Machine second;  // the same picture version, another picture
  second.text.At(0, 24).ch = 'Z';
  // Neither machine was touched, so their versions are equal and Shows takes the second for the
  // picture already drawn, although its Z is not on the surface. Forget ends that mistake.
  EXPECT_TRUE(presenter.Shows(second, {}));
  presenter.Forget();
  const PicturePresenter::Drawn drawn = presenter.Present(second, {}, area, surface);
  // Forgetting drops the version but not the drawn rows, so only the rows with the Z are drawn.
  EXPECT_FALSE(drawn.whole);
  EXPECT_GT(drawn.end, drawn.first);
}

TEST(BlinkSchedule, CursorAndBlinkingCellsSetTheOptionsAndTheNextChange) {
  Machine machine;
  BlinkSchedule blink;
  EXPECT_EQ(blink.NextChange(machine, false, 0), std::nullopt);  // nothing blinks
  EXPECT_EQ(blink.NextChange(machine, true, 0), NextToggle(0, kCursorFrames));
  EXPECT_TRUE(blink.OptionsAt(machine, true, 0).showCursor);
  EXPECT_FALSE(blink.OptionsAt(machine, true, NextToggle(0, kCursorFrames)).showCursor);
  EXPECT_FALSE(blink.OptionsAt(machine, false, 0).showCursor);

  // The top bit of a text attribute is its blink bit: 0x87 is light grey on black, blinking.
  machine.text.At(5, 5).attribute = 0x87;
  machine.Touch();
  EXPECT_EQ(blink.NextChange(machine, false, 0), NextToggle(0, kCharacterBlinkFrames));
  EXPECT_FALSE(blink.OptionsAt(machine, false, NextToggle(0, kCharacterBlinkFrames)).blinkVisible);

  // The blinking cell is still in the text buffer, but in graphics mode neither it nor the cursor
  // may cause a wake-up.
  machine.mode = VideoMode::Graphics;
  machine.Touch();
  EXPECT_EQ(blink.NextChange(machine, true, 0), std::nullopt);
  EXPECT_FALSE(blink.OptionsAt(machine, true, 0).showCursor);
}

TEST(BlinkSchedule, ForgetsWhatItLearntOfAnEarlierMachine) {
  Machine blinking;
  blinking.text.At(0, 0).attribute = 0x87;
  BlinkSchedule blink;
  EXPECT_TRUE(blink.NextChange(blinking, false, 0).has_value());
  // With equal versions the schedule cannot tell the two machines apart, and would go on reporting
  // the first one's blinking cell.
  Machine still;  // the same picture version
  blink.Forget();
  EXPECT_EQ(blink.NextChange(still, false, 0), std::nullopt);
}

}  // namespace
}  // namespace tyx::picture
