// The areas of a card window, as rectangles for its X shapes: what its rounded
// card covers, and what takes the pointer. No GTK here: the window side is
// card_window.cpp.
#pragma once

#include <vector>

namespace lexorin::shell {

struct ShapeRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ShapeRect&) const = default;
};

// The card inset by `inset` from every edge of a `width` by `height` window, with corners
// rounded by `radius` (at most half the card's shorter side). A pixel belongs to the card when
// its centre lies inside the rounded rectangle. A window too small for a card gets none.
std::vector<ShapeRect> rounded_card(int width, int height, int inset, int radius);

// The card with a `handle` by `handle` square centred on each of its four corners (the page's resize
// handles, which reach half their side beyond the card), cut to the window. The rectangles may
// overlap: the area is their union. A window too small for a card gets none.
std::vector<ShapeRect> card_with_handles(int width, int height, int inset, int radius, int handle);

}  // namespace lexorin::shell
