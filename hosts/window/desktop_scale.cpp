/*
 * Tries GDK_SCALE first, then Xft.dpi, then settles for 1. Both values go through Number, and one
 * that is malformed or out of range passes the choice on to the next source.
 */
#include "hosts/window/desktop_scale.h"

#include <cstdlib>
#include <string>

namespace tyx::window {

namespace {

// Past this no screen goes; a larger value is a mistake, not a scale.
constexpr double kLargestScale = 8.0;

std::optional<double> Number(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (copy.empty() || end == copy.c_str()) return std::nullopt;
  // Trailing blanks and a carriage return are accepted, so "96\r" is 96, but "2x" is no number.
  for (const char* rest = end; *rest; ++rest) {
    if (*rest != ' ' && *rest != '\t' && *rest != '\r') return std::nullopt;
  }
  return value;
}

// The value of `name` in the resources' "name:\tvalue" lines, if any.
std::optional<std::string_view> Resource(std::string_view resources, std::string_view name) {
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
    if (line.substr(0, name.size()) != name) continue;
    line.remove_prefix(name.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The name must end here: "Xft.dpiScale: 2" also starts with "Xft.dpi", but leaves "Scale: 2"
    // and is skipped.
    if (line.empty() || line.front() != ':') continue;
    line.remove_prefix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
  }
  return std::nullopt;
}

}  // namespace

double DesktopScaleFrom(std::optional<std::string_view> gdkScale, std::optional<std::string_view> resources) {
  if (gdkScale) {
    // GTK takes whole numbers only.
    const std::optional<double> scale = Number(*gdkScale);
    // The range is checked before the cast, which is undefined for a value no int can hold. 1.5 is
    // refused here.
    if (scale && *scale >= 1 && *scale <= kLargestScale && *scale == static_cast<int>(*scale)) return *scale;
  }
  if (resources) {
    if (const std::optional<std::string_view> dpi = Resource(*resources, "Xft.dpi")) {
      const std::optional<double> value = Number(*dpi);
      // Fractions count here: 144 gives 1.5, and 72 gives 0.75.
      if (value && *value > 0 && *value / 96.0 <= kLargestScale) return *value / 96.0;
    }
  }
  return 1.0;
}

}  // namespace tyx::window
