// Bytes from a telnet socket through the door's filter, cut into reads
// anywhere: the same data whatever the cuts, and the door's own data
// (0xFF doubled) always comes back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/door/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  const std::size_t step = 1 + data[0] % 13;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string whole;
  tyx::TelnetFilter().Take(bytes, whole);
  std::string pieces;
  tyx::TelnetFilter cut;
  for (std::size_t at = 0; at < bytes.size(); at += step) cut.Take(bytes.substr(at, step), pieces);
  if (pieces != whole) std::abort();
  if (whole.size() > bytes.size()) std::abort();

  std::string sent;
  tyx::AppendTelnetData(bytes, sent);
  std::string received;
  tyx::TelnetFilter().Take(sent, received);
  if (received != bytes) std::abort();
  return 0;
}
