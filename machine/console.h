#pragma once
// The text console: an 80-column colour text screen with cursor and colour,
// the keyboard (read under graphics too) and pauses. Positions count from 1.
// Every blocking call (WaitKey, ReadLine, Pause) goes through the host.
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/host.h"
#include "machine/machine.h"
#include "machine/presentation.h"

namespace tyx {

class Console {
 public:
  Console(Machine& machine, Host& host) : machine_(machine), host_(host) {}

  // Before all else: the current attribute becomes the normal one.
  void StartConsole();
  // 3: 80x25 with the 8x16 font; 259: 80x50 with the 8x8 font. The screen
  // is blank, the cursor at (1, 1), the attribute normal.
  void SetTextMode(int mode);
  void ClearScreen();
  // Moves only when both lie on the screen; anything else changes nothing.
  void MoveCursor(int column, int row);
  int CursorColumn() const { return machine_.text.cursorColumn + 1; }
  int CursorRow() const { return machine_.text.cursorRow + 1; }
  // Foreground := colour mod 16, blink := colour > 15, background kept.
  void SetTextColour(int colour);
  std::uint8_t TextAttribute() const { return attribute_; }

  // Control codes: 7 bell, 8 left (not past column 1, erasing nothing),
  // 13 column 1, 10 one row down. Anything else is a glyph; the cursor wraps
  // after column 80 and the screen scrolls below the last row.
  void WriteChar(std::uint8_t ch);
  void WriteText(std::string_view text);
  void WriteNewLine();  // CR, then LF

  // One edited line, echoed, at most 126 characters kept, cut to maxLength.
  std::string ReadLine(int maxLength);
  // One key, no echo; an extended key gives 0, then its scan code.
  std::uint8_t WaitKey();
  // Waits that long on the program's clock; keys typed meanwhile stay
  // queued and a Ctrl-Break is noted, not acted on.
  void Pause(int milliseconds);

  // Writes line and CR LF at the cursor and ends the program with exitCode.
  [[noreturn]] void EndWithLine(int exitCode, std::string_view line);

  Machine& machine() { return machine_; }
  Host& host() { return host_; }

  // What the program does beyond the picture (machine/presentation.h);
  // set by the session before the program starts.
  void SetPresentation(const Presentation& presentation) { presentation_ = presentation; }
  const Presentation& presentation() const { return presentation_; }

  static constexpr int kLineCapacity = 126;

 private:
  void CheckBreak();  // acts on a pending Ctrl-Break
  void PutChar(std::uint8_t ch);  // WriteChar without the Ctrl-Break check
  void LineFeed();
  void EraseOne(std::string& line);
  std::uint8_t ReadCode();  // waits for a code; acts on Ctrl-Break
  // The host's report from a wait: the clock moves to its time, never
  // back, and a host's end ends the program.
  void Take(const Waited& waited);

  Machine& machine_;
  Host& host_;
  std::uint8_t attribute_ = kNormalAttribute;
  std::uint8_t normalAttribute_ = kNormalAttribute;
  std::string previousLine_;
  Presentation presentation_;
};

}  // namespace tyx
