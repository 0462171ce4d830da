#pragma once
// A line over descriptors: a terminal (the user's own, a board's
// pseudo-terminal, a serial port) or a pair of pipes. A terminal is put in
// raw modes while the program runs (Ctrl-C, Ctrl-S and Ctrl-Q arrive as
// keys) and tells its window's size; pipes are taken as they are.
#include <termios.h>

#include <optional>
#include <string>

#include "host_shared/line/line_transport.h"

namespace tyx {

class DescriptorLine : public LineTransport {
 public:
  // The descriptors are closed at the end when `owned`; they may be one.
  DescriptorLine(int inputFd, int outputFd, bool owned = false);
  ~DescriptorLine() override;
  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;

  // The input is a terminal whose modes could be read.
  bool HasModes() const { return modes_.has_value(); }
  // Bytes that take the terminal into the program's screen and back.
  void SetModeBytes(std::string enter, std::string leave);
  // The size taken where the terminal tells none (or 0).
  void SetFallbackSize(CellSize size) { fallback_ = size; }

  int InputFd() const override { return inputFd_; }
  int OutputFd() const override { return outputFd_; }
  CrashUndo Undo() const override;
  void EnterModes() override;
  void LeaveModes() override;
  std::string EnterBytes() const override { return enter_; }
  std::string LeaveBytes() const override { return leave_; }
  std::optional<CellSize> WindowSize() const override;

 private:
  int inputFd_;
  int outputFd_;
  bool owned_;
  std::optional<termios> modes_;
  std::string enter_;
  std::string leave_;
  std::optional<CellSize> fallback_;
};

}  // namespace tyx
