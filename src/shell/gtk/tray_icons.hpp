// The tray's pictures: one symbolic icon that StatusNotifierItem hosts colour
// to suit their panel, and pixmaps for hosts that take pixels only (the
// XEmbed tray the indicator falls back to): a light and a dark one for trays
// that tell their colours, and an outlined one, seen on any background, for
// trays that do not.
#pragma once

#include <optional>

#include "shell/tray.hpp"

namespace lexorin::shell {

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0 to 1
};

// The picture's shape (its alpha) in one colour.
Image in_colour(const Image& picture, Rgb colour);

// The picture's shape in `fill`, ringed `width` pixels wide in `ring`: whatever lies behind, one of
// the two stands out from it. The shape is shrunk about its centre so that the ring stays inside
// the picture.
Image outlined(const Image& picture, Rgb fill, Rgb ring, int width);

enum class TrayPixmap { light, dark, outlined };

// The pixmap for a tray that shows pixels only: the light one where the tray draws light text on a
// dark panel (its foreground colour, when it announces one), the dark one where it draws dark text,
// the outlined one where it does not say.
TrayPixmap pixmap_for_tray(std::optional<Rgb> tray_foreground);

// The file names in the icon folder the indicator is given: "<name>-symbolic.svg", and the pixmaps
// "<name>-light.png", "<name>-dark.png" and "<name>-outlined.png".
inline constexpr const char* kSymbolicSuffix = "-symbolic";
const char* pixmap_suffix(TrayPixmap pixmap);

}  // namespace lexorin::shell
