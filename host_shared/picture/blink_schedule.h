#pragma once
// What the adapter's blinking does to a machine's picture: whether the
// cursor and the blinking characters show at a moment, and when the picture
// next changes by itself. Times are milliseconds on the host's free-running
// blink clock (blink.h).
#include <cstdint>
#include <optional>

#include "machine/frame.h"
#include "machine/machine.h"

namespace tyx::picture {

class BlinkSchedule {
 public:
  // The picture at `ms`: the cursor (when the program waits for a key) in
  // its on phase, blinking characters in theirs.
  FrameOptions OptionsAt(const Machine& machine, bool cursor, std::uint64_t ms);
  // The first millisecond after `ms` at which the picture changes by
  // itself; none in graphics or when nothing blinks.
  std::optional<std::uint64_t> NextChange(const Machine& machine, bool cursor, std::uint64_t ms);
  // A new machine: what was learnt of the old one no longer holds.
  void Forget() { checkedVersion_.reset(); }

 private:
  bool HasBlinkingCells(const Machine& machine);

  std::optional<std::uint64_t> checkedVersion_;  // the picture blinkingCells_ was found for
  bool blinkingCells_ = false;
};

}  // namespace tyx::picture
