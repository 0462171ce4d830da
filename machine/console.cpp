/*
 * Turns bytes into cells and cursor moves on the machine's text screen, and the host's waits into
 * key codes and clock time. Output passes through WriteChar, which acts on a pending Ctrl-Break
 * before PutChar changes the screen; input passes through ReadCode, which checks around each wait.
 * A break, a host's end and EndWithLine all leave by throwing, from inside whichever call was
 * running. StartConsole has to come before SetTextMode, which goes back to the attribute recorded
 * there.
 */
#include "machine/console.h"

#include <algorithm>

#include "machine/pc_keys.h"
#include "machine/program_exit.h"

namespace tyx {

namespace {
// What the console writes.
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
// The line editor's keys besides the named ones.
constexpr std::uint8_t kCtrlA = CtrlCode('A');
constexpr std::uint8_t kCtrlD = CtrlCode('D');
constexpr std::uint8_t kCtrlF = CtrlCode('F');
constexpr std::uint8_t kCtrlS = CtrlCode('S');
}  // namespace

void Console::StartConsole() {
  // The normal attribute is the one under the cursor at start-up, blink cleared.
  const TextScreen& text = machine_.text;
  normalAttribute_ = text.At(text.cursorColumn, text.cursorRow).attribute & 0x7F;
  attribute_ = normalAttribute_;
}

void Console::SetTextMode(int mode) {
  // Only bit 8 decides: 259 is 0x103 and has it, 3 does not.
  const bool eightByEight = (mode & 0x100) != 0;
  machine_.mode = eightByEight ? VideoMode::Text80x50 : VideoMode::Text80x25;
  attribute_ = normalAttribute_;
  machine_.text.Reset(machine_.TextRows(), attribute_);
  machine_.Touch();
}

void Console::ClearScreen() {
  machine_.text.Fill(TextCell{' ', attribute_});
  machine_.text.cursorColumn = 0;
  machine_.text.cursorRow = 0;
  machine_.Touch();
}

void Console::MoveCursor(int column, int row) {
  TextScreen& text = machine_.text;
  if (column < 1 || column > text.Columns() || row < 1 || row > text.Rows()) return;
  text.cursorColumn = column - 1;
  text.cursorRow = row - 1;
  machine_.Touch();
}

void Console::SetTextColour(int colour) {
  // The mask 0x70 keeps the background and drops the old blink: colour 20 on 0x17 gives 0x10 |
  // 0x04 | 0x80 = 0x94.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

void Console::CheckBreak() {
  Keyboard& keyboard = machine_.keyboard;
  if (!keyboard.BreakPending()) return;
  keyboard.ClearBreak();
  keyboard.DropTypeAhead();
  // Echoed with PutChar, since WriteChar would call back into this check.
  PutChar('^');
  PutChar('C');
  PutChar(kCarriageReturn);
  PutChar(kLineFeed);
  throw ProgramExit{kExitBreak, "^C"};
}

void Console::LineFeed() {
  TextScreen& text = machine_.text;
  if (text.cursorRow + 1 < text.Rows()) {
    ++text.cursorRow;
  } else {
    // The cursor stays on the last row; the text moves up instead.
    text.ScrollUp(attribute_);
  }
}

void Console::PutChar(std::uint8_t ch) {
  TextScreen& text = machine_.text;
  switch (ch) {
    case kBell:
      host_.Bell();
      // A bell leaves the picture unchanged, so Touch is skipped.
      return;
    case kBackspace:
      if (text.cursorColumn > 0) --text.cursorColumn;
      break;
    case kCarriageReturn:
      text.cursorColumn = 0;
      break;
    case kLineFeed:
      LineFeed();
      break;
    default:
      text.At(text.cursorColumn, text.cursorRow) = TextCell{ch, attribute_};
      // Wraps as soon as the last column is filled, so the cursor never rests beyond the row and
      // the next glyph has a valid cell.
      if (++text.cursorColumn == text.Columns()) {
        text.cursorColumn = 0;
        LineFeed();
      }
      break;
  }
  machine_.Touch();
}

void Console::WriteChar(std::uint8_t ch) {
  CheckBreak();
  PutChar(ch);
}

void Console::WriteText(std::string_view text) {
  for (const char ch : text) WriteChar(static_cast<std::uint8_t>(ch));
}

void Console::WriteNewLine() {
  WriteChar(kCarriageReturn);
  WriteChar(kLineFeed);
}

std::uint8_t Console::ReadCode() {
  CheckBreak();
  // A wait may end without a code, so it is repeated; a break that came during it is acted on
  // before any code is taken.
  while (!machine_.keyboard.HasCode()) {
    Take(host_.WaitForKey(machine_));
    CheckBreak();
  }
  return machine_.keyboard.TakeCode();
}

std::uint8_t Console::WaitKey() { return ReadCode(); }

void Console::EraseOne(std::string& line) {
  if (line.empty()) return;
  line.pop_back();
  // Backspace only moves left, so a space blanks the cell and a second backspace returns to it.
  WriteChar(kBackspace);
  WriteChar(' ');
  WriteChar(kBackspace);
}

std::string Console::ReadLine(int maxLength) {
  std::string line;
  for (;;) {
    machine_.keyboard.DropPending();
    const std::uint8_t key = ReadCode();
    if (key >= 32) {
      if (line.size() < kLineCapacity) {
        line.push_back(static_cast<char>(key));
        WriteChar(key);
      }
    } else if (key == kKeyBackspace || key == kCtrlS) {
      EraseOne(line);
    } else if (key == kKeyEscape || key == kCtrlA) {
      while (!line.empty()) EraseOne(line);
    } else if (key == kCtrlD || key == kCtrlF) {
      // Re-type one, or all the rest, of the previous line from here on.
      do {
        // The current length is the position in the previous line: after "ab" with "xyz12" before
        // it, Ctrl-D adds "z" and Ctrl-F adds "z12".
        if (line.size() >= previousLine_.size() || line.size() >= kLineCapacity) break;
        const char next = previousLine_[line.size()];
        line.push_back(next);
        WriteChar(static_cast<std::uint8_t>(next));
      } while (key == kCtrlF);
    } else if (key == kKeyEnter) {
      WriteNewLine();
      break;
    }
  }
  // Kept before the cut, so the whole typed line can be recalled; a negative maxLength cuts
  // nothing.
  previousLine_ = line;
  if (maxLength >= 0 && line.size() > static_cast<std::size_t>(maxLength)) line.resize(maxLength);
  return line;
}

void Console::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  // From 1000, a pause of 50 leaves the clock at 1050 even if the host returns at 1053.
  const std::uint64_t deadline = machine_.clockMs + static_cast<std::uint64_t>(milliseconds);
  const Waited waited = host_.PauseUntil(machine_, deadline);
  if (waited.end != HostEnd::NotEnded) Take(waited);
  // Exactly the pause: the next one starts from its deadline, not from when
  // the host returned.
  machine_.clockMs = deadline;
}

void Console::Take(const Waited& waited) {
  machine_.clockMs = std::max(machine_.clockMs, waited.nowMs);
  if (waited.end != HostEnd::NotEnded) throw ExitFor(waited.end, waited.endLine);
}

void Console::EndWithLine(int exitCode, std::string_view line) {
  // A Ctrl-Break pending here ends the program with kExitBreak instead of exitCode.
  WriteText(line);
  WriteNewLine();
  throw ProgramExit{exitCode, std::string(line)};
}

}  // namespace tyx
