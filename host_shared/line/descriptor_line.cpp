/*
 * Remembers a terminal's modes when built, so that they can be changed for the program, put back
 * on leaving and handed over for crash recovery; without saved modes, both mode changes do
 * nothing.
 */
#include "host_shared/line/descriptor_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "host_shared/posix/raw_modes.h"

namespace tyx {

DescriptorLine::DescriptorLine(int inputFd, int outputFd, bool owned)
    : inputFd_(inputFd), outputFd_(outputFd), owned_(owned) {
  termios found{};
  if (isatty(inputFd_) && tcgetattr(inputFd_, &found) == 0) modes_ = found;
}

DescriptorLine::~DescriptorLine() {
  if (!owned_) return;
  close(inputFd_);
  // One descriptor may serve both ways; closing its number twice could hit a file opened since.
  if (outputFd_ != inputFd_) close(outputFd_);
}

void DescriptorLine::SetModeBytes(std::string enter, std::string leave) {
  enter_ = std::move(enter);
  leave_ = std::move(leave);
}

CrashUndo DescriptorLine::Undo() const {
  return {.bytesFd = outputFd_, .bytes = leave_, .modesFd = inputFd_, .modes = modes_, .flagsOf = {inputFd_, outputFd_}};
}

void DescriptorLine::EnterModes() {
  if (!modes_) return;
  const termios raw = RawModes(*modes_);
  tcsetattr(inputFd_, TCSANOW, &raw);
}

void DescriptorLine::LeaveModes() {
  if (modes_) tcsetattr(inputFd_, TCSANOW, &*modes_);
}

std::optional<CellSize> DescriptorLine::WindowSize() const {
  CellSize size;
  winsize told{};
  if (ioctl(outputFd_, TIOCGWINSZ, &told) == 0) size = {told.ws_col, told.ws_row};
  if (!fallback_) {
    if (size.columns <= 0 || size.rows <= 0) return std::nullopt;
    return size;
  }
  // Each missing side is filled alone: 0 columns by 40 rows with an 80 by 25 fallback gives 80 by
  // 40.
  if (size.columns <= 0) size.columns = fallback_->columns;
  if (size.rows <= 0) size.rows = fallback_->rows;
  return size;
}

}  // namespace tyx
