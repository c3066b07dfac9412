#include "shell/gtk/card_shape.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lexorin::shell {
namespace {

// The shape as a grid of covered pixels; a pixel covered twice is reported as 2.
std::vector<std::vector<int>> grid(int width, int height, const std::vector<ShapeRect>& rects) {
  std::vector<std::vector<int>> g(height, std::vector<int>(width, 0));
  for (const auto& r : rects)
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height)
          ADD_FAILURE() << "outside the window: " << x << "," << y;
        else
          ++g[y][x];
      }
  return g;
}

struct Case {
  int width, height, inset, radius;
};

class RoundedCard : public ::testing::TestWithParam<Case> {};

// Every pixel is covered exactly when its centre lies inside the card's rounded rectangle, once.
TEST_P(RoundedCard, CoversExactlyThePixelsWhoseCentreIsInside) {
  const auto [width, height, inset, radius] = GetParam();
  const auto g = grid(width, height, rounded_card(width, height, inset, radius));
  const double left = inset, top = inset, right = width - inset, bottom = height - inset;
  const double r = std::min<double>(radius, std::floor(std::min(right - left, bottom - top) / 2));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      bool inside = px > left && px < right && py > top && py < bottom;
      // In a corner square, inside the corner's circle only.
      const double cx = std::clamp(px, left + r, right - r), cy = std::clamp(py, top + r, bottom - r);
      if (inside && (cx != px || cy != py)) inside = std::hypot(px - cx, py - cy) <= r;
      ASSERT_EQ(g[y][x], inside ? 1 : 0) << "pixel " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, RoundedCard,
                         ::testing::Values(Case{600, 300, 20, 14},  // the panel
                                           Case{400, 300, 20, 14},  // at its smallest
                                           Case{60, 50, 20, 14},    // radius larger than half the card
                                           Case{50, 50, 0, 25},     // a circle
                                           Case{30, 20, 5, 0}));    // square corners

TEST(RoundedCardEdges, TheCornerPixelIsCutAndTheEdgeMiddleIsKept) {
  const auto g = grid(600, 300, rounded_card(600, 300, 20, 14));
  EXPECT_EQ(g[20][20], 0);
  EXPECT_EQ(g[279][579], 0);
  EXPECT_EQ(g[150][20], 1);
  EXPECT_EQ(g[20][300], 1);
  EXPECT_EQ(g[150][19], 0);
  EXPECT_EQ(g[150][580], 0);
}

TEST(RoundedCardEdges, AWindowWithNoRoomForACardHasNone) {
  for (const auto& c : {Case{40, 300, 20, 14}, Case{600, 39, 20, 14}, Case{0, 0, 0, 0}, Case{-5, 10, 0, 2}})
    EXPECT_TRUE(rounded_card(c.width, c.height, c.inset, c.radius).empty()) << c.width << "x" << c.height;
}

// The area that takes the pointer: the card, and a square handle centred on each of its corners.
TEST(CardWithHandles, HoldsTheCardAndEachHandleSquareWhole) {
  constexpr int kWidth = 600, kHeight = 300, kInset = 20, kRadius = 14, kHandle = 16;
  const auto g = grid(kWidth, kHeight, card_with_handles(kWidth, kHeight, kInset, kRadius, kHandle));
  const auto card = grid(kWidth, kHeight, rounded_card(kWidth, kHeight, kInset, kRadius));
  // The handles: 16 px squares centred on the card's corners, 8 px each side of them.
  const auto in_handle = [](int x, int y) {
    const auto near = [](int v, int edge) { return v >= edge - 8 && v < edge + 8; };
    return (near(x, kInset) || near(x, kWidth - kInset)) && (near(y, kInset) || near(y, kHeight - kInset));
  };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(g[y][x] > 0, card[y][x] > 0 || in_handle(x, y)) << "pixel " << x << "," << y;
  // 4 px outside each corner of the card, where a hand misses the corner: inside a handle.
  for (const auto& [x, y] : {std::pair{16, 16}, {583, 16}, {16, 283}, {583, 283}}) EXPECT_GT(g[y][x], 0);
  // The margin between the handles lets the pointer through.
  for (const auto& [x, y] : {std::pair{8, 150}, {300, 8}, {591, 150}, {300, 291}, {11, 11}})
    EXPECT_EQ(g[y][x], 0);
}

TEST(CardWithHandles, HandlesReachingPastTheWindowAreCutToIt) {
  // No margin: the handles centred on the window's own corners keep only their inner quarter.
  const auto g = grid(100, 80, card_with_handles(100, 80, 0, 20, 16));
  EXPECT_GT(g[0][0], 0);
  EXPECT_GT(g[79][99], 0);
  EXPECT_GT(g[7][7], 0);
  EXPECT_EQ(g[8][1], 0);  // below the handle, in the corner's rounding
}

TEST(CardWithHandles, NoCardNoHandles) {
  EXPECT_TRUE(card_with_handles(40, 300, 20, 14, 16).empty());
  // Without handles it is the card alone.
  EXPECT_EQ(card_with_handles(600, 300, 20, 14, 0), rounded_card(600, 300, 20, 14));
}

}  // namespace
}  // namespace lexorin::shell
