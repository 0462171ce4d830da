#include "hosts/window/desktop_scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tyx::window {
namespace {

TEST(DesktopScale, GdkScaleFirstThenXftDpiOver96) {
  using Text = std::optional<std::string_view>;
  const struct {
    Text gdkScale;
    Text resources;
    double scale;
  } cases[] = {
      {std::nullopt, std::nullopt, 1.0},
      {std::nullopt, "Xft.dpi:\t192\n", 2.0},
      {std::nullopt, "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
      {std::nullopt, "Xft.dpi: 120", 1.25},  // no line break at the end
      {std::nullopt, "Xft.dpi:\t96\n", 1.0},
      {"2", "Xft.dpi:\t192\n", 2.0},  // both, as GNOME sets them: not 4
      {"2", std::nullopt, 2.0},
      {"1", "Xft.dpi:\t192\n", 1.0},  // the user's GDK_SCALE wins
      // What is no scale is left alone.
      {"1.5", "Xft.dpi:\t144\n", 1.5},  // GTK takes whole numbers only
      {"0", std::nullopt, 1.0},
      {"two", std::nullopt, 1.0},
      {"", "Xft.dpi:\t192\n", 2.0},
      {std::nullopt, "Xft.dpi:\tlots\n", 1.0},
      {std::nullopt, "Xft.dpi:\t-96\n", 1.0},
      {std::nullopt, "Xft.dpi:\t100000\n", 1.0},
      {std::nullopt, "Xft.dpix:\t192\n", 1.0},
      {std::nullopt, "*Xft.dpi:\t192\n", 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(DesktopScaleFrom(c.gdkScale, c.resources), c.scale)
        << (c.gdkScale ? *c.gdkScale : "-") << " / " << (c.resources ? *c.resources : "-");
  }
}

}  // namespace
}  // namespace tyx::window
