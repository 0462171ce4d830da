#include "hosts/door/door_startup.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace tyx {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the terminal may take to answer all the questions.
constexpr auto kAnswerTime = 1s;
// The largest side a terminal's answer may give.
constexpr int kMaxScreenSide = 255;

}  // namespace

ScreenSetup StartDoorScreen(LineEngine& engine, const DoorStartupSettings& settings, const LineTransport& line) {
  const Clock::time_point until = Clock::now() + kAnswerTime;
  const auto left = [&until] {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()), 0ms);
  };
  const bool askSize = !settings.screenRows;
  const bool askCharset = settings.charset == CharsetChoice::Auto;
  ScreenProbe probe(askSize, askCharset);

  bool silent = false;
  std::optional<CellSize> answeredSize;
  if (askSize) {
    const std::optional<CellPosition> answer = engine.AskCursorPosition(kSizeQuery, left());
    answeredSize = CallerScreenSize(answer);
    if (!answer) {
      silent = true;
      engine.Log("the terminal did not say its size; taking 80x25");
    } else {
      probe.TakeCursorPosition(answer->row + 1, answer->column + 1);
      if (*answeredSize != CellSize{answer->column + 1, answer->row + 1}) {
        engine.Log("the terminal's cursor went beyond any screen (" + std::to_string(answer->row + 1) + ";" +
                   std::to_string(answer->column + 1) + "); taking " + std::to_string(answeredSize->columns) + "x" +
                   std::to_string(answeredSize->rows));
      }
    }
  }
  // A terminal that did not say its size will not say where the cursor is.
  if (askCharset && !silent && left() > 0ms) {
    if (const auto at = engine.AskCursorPosition(kCharsetQuery, left())) {
      probe.TakeCursorPosition(at->row + 1, at->column + 1);
    }
  }
  // The client agreed to tell its type and is about to: a last question,
  // answered after the type, within the same second, so the session's
  // first line in the sysop's log can name the terminal.
  if (askCharset && line.TerminalTypeComing() && probe.Answered() && left() > 0ms) {
    engine.AskCursorPosition("\x1B[6n", left());
  }

  TerminalCharset charset = TerminalCharset::Cp437;
  if (settings.charset == CharsetChoice::Utf8) {
    charset = TerminalCharset::Utf8;
  } else if (askCharset) {
    charset = probe.Charset();
  }

  ScreenSetup setup;
  setup.size = {kDefaultColumns, settings.screenRows.value_or(kDefaultRows)};
  if (answeredSize) setup.size = *answeredSize;
  // What the client says of its window beats what its terminal answers.
  if (settings.lineTellsWindow) {
    if (const auto window = line.WindowSize()) setup.size = *window;
  }
  setup.painter = PlainAnsiOptions(charset);
  setup.input = charset == TerminalCharset::Utf8 ? InputEncoding::Utf8 : InputEncoding::Cp437;
  return setup;
}

CellSize CallerScreenSize(std::optional<CellPosition> answer) {
  if (!answer) return {kDefaultColumns, kDefaultRows};
  // The cursor was sent to 255;255 and stops at the screen's last row and
  // column; a terminal that says it went further did not stop it, and its
  // answer tells nothing of that side.
  const auto side = [](int said, int fallback) { return said >= 1 && said <= kMaxScreenSide ? said : fallback; };
  return {side(answer->column + 1, kDefaultColumns), side(answer->row + 1, kDefaultRows)};
}

}  // namespace tyx
