#include "shell/gtk/tray_icons.hpp"

#include <algorithm>
#include <cmath>

namespace lexorin::shell {

Image in_colour(const Image& picture, Rgb colour) {
  Image out = picture;
  const auto channel = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
    out.rgba[i] = channel(colour.r);
    out.rgba[i + 1] = channel(colour.g);
    out.rgba[i + 2] = channel(colour.b);
  }
  return out;
}

bool light_pixmap_suits(std::optional<Rgb> tray_foreground, bool prefers_dark) {
  if (!tray_foreground) return prefers_dark;
  // Relative luminance: light text means a dark panel.
  const auto [r, g, b] = *tray_foreground;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b > 0.5;
}

}  // namespace lexorin::shell
