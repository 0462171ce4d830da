#pragma once
// The machine's picture on a host's surface: rendered as the adapter outputs
// it, scaled by the sharp scaler into the surface's 4:3 area, drawn only
// when it changed, and then only the rows that did (a cursor's blink or a
// type-out step touches a few). The window and the page share it; each
// brings its own surface.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host_shared/picture/monitor_look.h"
#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/picture_scaler.h"
#include "host_shared/picture/text_view.h"
#include "machine/frame.h"
#include "machine/machine.h"
#include "machine/palette.h"

namespace tyx::picture {

// Where a presenter draws: rows of 0xRRGGBB pixels.
class PictureSurface {
 public:
  // Where the scaled rows go: `pitch` pixels apart, the area's top left first.
  struct Pixels {
    std::uint32_t* data = nullptr;
    std::size_t pitch = 0;
  };

  virtual ~PictureSurface() = default;
  // Starts drawing rows of the picture in `area`; with `whole`, everything
  // around it is black again too. Null data: nothing can be drawn now.
  virtual Pixels Begin(Rect area, bool whole) = 0;
  // Rows [first, end) of the area have been written.
  virtual void End(Rect area, int first, int end) = 0;
  // The sixteen colours in the surface's byte order; 0xRRGGBB unless it
  // wants another (the scaler then writes its order directly).
  virtual const std::array<std::uint32_t, 16>& Colours() const { return kVgaPalette; }
};

class PicturePresenter {
 public:
  // What one call drew: the whole surface, or rows [first, end) of the area.
  struct Drawn {
    bool whole = false;
    int first = 0;
    int end = 0;
    bool Any() const { return whole || end > first; }
  };

  // The next picture is drawn whole (a new size, a surface that lost what
  // it showed).
  void DrawWhole() { wholeNext_ = true; }
  // How the picture looks from the next one on (sharp unless told). The
  // monitor look shows where the area has room for it (MonitorLookFits).
  void SetLook(Look look);
  Look CurrentLook() const { return look_; }
  // The next picture is compared with the drawn one row by row, even if the
  // machine says nothing changed (a new machine whose numbering starts again).
  void Forget() { shown_.reset(); }

  // True when the surface shows the machine just as `options` say (through
  // `view`, a window onto the text screen, when there is one).
  bool Shows(const Machine& machine, const FrameOptions& options, const TextWindow* view = nullptr) const;
  // Draws the machine as `options` say into `area`, unless it is shown
  // already; with a `view`, only the cells in it. Returns what it drew.
  Drawn Present(const Machine& machine, const FrameOptions& options, Rect area, PictureSurface& surface,
                const TextWindow* view = nullptr);
  // Draws the last picture again, whole, into a new area (a resize after the
  // program ended). Nothing when there is none.
  Drawn Redraw(Rect area, PictureSurface& surface);

 private:
  struct Shown {
    std::uint64_t version = 0;
    VideoMode mode = VideoMode::Text80x25;
    bool blinkVisible = true;
    bool showCursor = false;
    TextWindow view;  // all 0 without one
    bool operator==(const Shown&) const = default;
  };

  // Scales `frame_` (all of it, or only the rows that differ from `drawn_`).
  Drawn Draw(Rect area, bool whole, PictureSurface& surface);

  bool wholeNext_ = true;
  std::optional<Shown> shown_;
  IndexedFrame frame_;
  IndexedFrame whole_;  // the machine's whole picture, when a view shows part of it
  IndexedFrame drawn_;  // the picture on the surface
  PictureScaler scaler_;
  Look look_ = Look::Sharp;
  MonitorScaler monitor_;
};

}  // namespace tyx::picture
