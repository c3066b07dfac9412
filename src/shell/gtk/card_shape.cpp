/*
 * Computes a rounded card as rectangles listed from top to bottom: one-pixel rows through the
 * corners and a single block between them. The variant with handles appends corner squares to that
 * list, clipped to the window.
 */
#include "shell/gtk/card_shape.hpp"

#include <algorithm>
#include <cmath>

namespace lexorin::shell {

std::vector<ShapeRect> rounded_card(int width, int height, int inset, int radius) {
  inset = std::max(0, inset);
  const int card_width = width - 2 * inset, card_height = height - 2 * inset;
  if (card_width <= 0 || card_height <= 0) return {};
  const int r = std::clamp(radius, 0, std::min(card_width, card_height) / 2);

  std::vector<ShapeRect> rows;
  // Pixels cut from each end of the row `i` rows into a corner: those whose centre lies outside
  // the corner's circle.
  const auto cut = [r](int i) {
    // Distance from the row's centre up to the circle's centre. With r = 4 the rows 0 to 3 lose 2,
    // 1, 0 and 0 pixels at each end: for row 0, dy is 3.5, inside about 1.94, and ceil(1.56) is 2.
    const double dy = r - i - 0.5;
    const double inside = std::sqrt(std::max(0.0, double(r) * r - dy * dy));
    return static_cast<int>(std::ceil(r - inside - 0.5));
  };
  for (int i = 0; i < r; ++i) {
    const int c = cut(i);
    rows.push_back({inset + c, inset + i, card_width - 2 * c, 1});
  }
  if (card_height > 2 * r) rows.push_back({inset, inset + r, card_width, card_height - 2 * r});
  // Counts down to mirror the top corners while y still grows.
  for (int i = r - 1; i >= 0; --i) {
    const int c = cut(i);
    rows.push_back({inset + c, inset + card_height - 1 - i, card_width - 2 * c, 1});
  }
  std::erase_if(rows, [](const ShapeRect& row) { return row.width <= 0; });
  return rows;
}

std::vector<ShapeRect> card_with_handles(int width, int height, int inset, int radius, int handle) {
  auto rects = rounded_card(width, height, inset, radius);
  if (rects.empty() || handle <= 0) return rects;
  // `rounded_card` clamped only its own copy; the handles must sit on the same corners.
  inset = std::max(0, inset);
  // An odd size keeps its full length: 5 splits into 2 before the corner and 3 after.
  const int near = handle / 2, far = handle - near;
  for (const int cx : {inset, width - inset})
    for (const int cy : {inset, height - inset}) {
      const int left = std::max(0, cx - near), top = std::max(0, cy - near);
      const int right = std::min(width, cx + far), bottom = std::min(height, cy + far);
      if (right > left && bottom > top) rects.push_back({left, top, right - left, bottom - top});
    }
  return rects;
}

}  // namespace lexorin::shell
