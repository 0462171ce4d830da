// Raw bytes as a caller's terminal sends them, through the pure decoder:
// whatever arrives becomes well-formed key presses, the same however the
// bytes are cut into reads, and nothing is left held after a timeout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host_shared/terminal/terminal_input_decoder.h"
#include "machine/pc_keys.h"

namespace {

bool KnownScanCode(std::uint8_t scan) {
  if (scan == tyx::kShiftTabScanCode) return true;
  for (const tyx::PcExtendedKey& key : tyx::kPcExtendedKeys) {
    if (key.scanCode == scan) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  // The first byte picks the encoding and where the second run cuts its reads.
  const auto encoding = (data[0] & 1) ? tyx::InputEncoding::Utf8 : tyx::InputEncoding::Cp437;
  const std::size_t step = 1 + (data[0] >> 1) % 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::vector<tyx::TerminalEvent> whole = tyx::DecodeTerminalBytes(bytes, encoding);
  for (const tyx::TerminalEvent& event : whole) {
    if (event.kind != tyx::TerminalEvent::Kind::Key) continue;
    const tyx::KeyPress& key = event.key;
    if (key.scanCode && (key.code != 0 || !KnownScanCode(*key.scanCode))) std::abort();
    // Plain keys: never 0, which starts an extended key. As bytes, Ctrl-C
    // is a break and 127 Backspace; typed as UTF-8 pictures (the heart, the
    // house) their codes are characters.
    if (!key.scanCode && key.code == 0) std::abort();
    if (!key.scanCode && encoding == tyx::InputEncoding::Cp437 && (key.code == 3 || key.code == 127)) std::abort();
  }

  tyx::TerminalInputDecoder decoder(encoding);
  std::vector<tyx::TerminalEvent> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += step) decoder.Feed(bytes.substr(at, step), pieces);
  decoder.Timeout(pieces);
  if (decoder.Waiting() || pieces != whole) std::abort();
  return 0;
}
