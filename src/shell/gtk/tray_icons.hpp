// The tray's pictures: one symbolic icon that StatusNotifierItem hosts colour
// to suit their panel, and two pixmaps, light and dark, for hosts that take
// pixels only (the XEmbed tray the indicator falls back to).
#pragma once

#include <optional>

#include "shell/gtk/tray.hpp"

namespace lexorin::shell {

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0 to 1
};

// The picture's shape (its alpha) in one colour.
Image in_colour(const Image& picture, Rgb colour);

// Whether the light pixmap suits a tray: one that draws light text on a dark panel (its foreground
// colour, when the tray tells it) or, when it does not, a desktop that prefers dark themes.
bool light_pixmap_suits(std::optional<Rgb> tray_foreground, bool prefers_dark);

// The file names in the icon folder the indicator is given: "<name>-symbolic.svg",
// "<name>-light.png", "<name>-dark.png".
inline constexpr const char* kSymbolicSuffix = "-symbolic";

}  // namespace lexorin::shell
