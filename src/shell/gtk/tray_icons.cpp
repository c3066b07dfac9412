/*
 * Works from a picture's alpha alone to build new images pixel by pixel, and picks which variant
 * and file name suit a tray. Both image functions leave their input unchanged; outlined resamples
 * the alpha through shrunk_alpha, then lays the shape over a grown copy of itself. Colours stay
 * doubles until channel clamps and rounds them to bytes.
 */
#include "shell/gtk/tray_icons.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lexorin::shell {

namespace {

std::uint8_t channel(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// The picture's alpha (0 to 1), shrunk by `scale` about the picture's centre, sampled bilinearly.
std::vector<double> shrunk_alpha(const Image& picture, double scale) {
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  const auto at = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0;
    return picture.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] / 255.0;
  };
  std::vector<double> out(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Maps the output pixel's centre back into the source. With w = 32 and scale 0.875, x = 2
      // gives u = 0.07, while x = 1 gives -1.07, outside the picture, so two columns stay empty
      // for the ring.
      const double u = (x + 0.5 - w / 2.0) / scale + w / 2.0 - 0.5;
      const double v = (y + 0.5 - h / 2.0) / scale + h / 2.0 - 0.5;
      // Floor, not a plain cast: a cast would round negative positions towards zero and make the
      // weights fx and fy negative.
      const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
      const double fx = u - x0, fy = v - y0;
      out[static_cast<std::size_t>(y) * w + x] = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                                                 (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }
  return out;
}

}  // namespace

Image in_colour(const Image& picture, Rgb colour) {
  Image out = picture;
  for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
    out.rgba[i] = channel(colour.r);
    out.rgba[i + 1] = channel(colour.g);
    out.rgba[i + 2] = channel(colour.b);
  }
  return out;
}

Image outlined(const Image& picture, Rgb fill, Rgb ring, int width) {
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  width = std::max(0, width);
  // Keeps the scale above zero and the pixel indexing inside the buffer; a picture too small for
  // its ring is only coloured.
  if (w <= 2 * width || h <= 2 * width || picture.rgba.size() != static_cast<std::size_t>(w) * h * 4)
    return in_colour(picture, fill);
  // The smaller ratio serves both axes, so the shape keeps its proportions.
  const auto shape = shrunk_alpha(picture, std::min(double(w - 2 * width) / w, double(h - 2 * width) / h));
  Image out{picture.width, picture.height, std::vector<std::uint8_t>(picture.rgba.size())};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The ring: the shape grown by `width` in every direction.
      double grown = 0;
      for (int dy = -width; dy <= width; ++dy)
        for (int dx = -width; dx <= width; ++dx) {
          const int sx = x + dx, sy = y + dy;
          // A round reach: with width 2, offset (1,1) counts (2 <= 4) but (2,1) does not (5 > 4).
          if (dx * dx + dy * dy > width * width || sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          grown = std::max(grown, shape[static_cast<std::size_t>(sy) * w + sx]);
        }
      // The shape over its ring.
      const double a = shape[static_cast<std::size_t>(y) * w + x];
      // The ring shows only through what the shape leaves uncovered: a = 0.5 over grown = 1 gives
      // under = 0.5 and alpha = 1, an even mix. Dividing by alpha below keeps the stored colour
      // unpremultiplied.
      const double under = grown * (1 - a), alpha = a + under;
      auto* px = &out.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      if (alpha > 0) {
        px[0] = channel((fill.r * a + ring.r * under) / alpha);
        px[1] = channel((fill.g * a + ring.g * under) / alpha);
        px[2] = channel((fill.b * a + ring.b * under) / alpha);
      }
      px[3] = channel(alpha);
    }
  return out;
}

TrayPixmap pixmap_for_tray(std::optional<Rgb> tray_foreground) {
  if (!tray_foreground) return TrayPixmap::outlined;
  // Relative luminance: light text means a dark panel.
  const auto [r, g, b] = *tray_foreground;
  // The weights add up to 1, so a grey of 0.96 scores 0.96 and picks light; exactly 0.5 picks
  // dark.
  return 0.2126 * r + 0.7152 * g + 0.0722 * b > 0.5 ? TrayPixmap::light : TrayPixmap::dark;
}

const char* pixmap_suffix(TrayPixmap pixmap) {
  switch (pixmap) {
    case TrayPixmap::light:
      return "-light.png";
    case TrayPixmap::dark:
      return "-dark.png";
    case TrayPixmap::outlined:
      break;
  }
  return "-outlined.png";
}

}  // namespace lexorin::shell
