#include <gtest/gtest.h>

#include "app/panel.hpp"

namespace lexorin::app {
namespace {

shell::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
  return shell::Monitor{.name = "m", .position = {x, y}, .size = {w, h}};
}

TEST(PanelPlacement, CentresOnTheChosenMonitorInPhysicalPixels) {
  struct Case {
    shell::Monitor monitor;
    shell::PhysicalSize window;
    std::optional<shell::PhysicalPosition> expected;
  };
  const Case cases[] = {
      {monitor(0, 0, 2880, 1800), {1200, 600}, shell::PhysicalPosition{840, 600}},
      {monitor(2880, 0, 2880, 1800), {1200, 600}, shell::PhysicalPosition{3720, 600}},
      // A monitor left of and above the primary one.
      {monitor(-1920, -1080, 1920, 1080), {800, 400}, shell::PhysicalPosition{-1360, -740}},
      // Narrower than the window: a negative offset, half the difference truncated toward zero.
      {monitor(0, 0, 1000, 1800), {1201, 600}, shell::PhysicalPosition{-100, 600}},
      {monitor(100, 0, 1000, 800), {1203, 901}, shell::PhysicalPosition{-1, -50}},
      // Odd differences truncate: (1367 - 1200) / 2 = 83.
      {monitor(0, 0, 1367, 769), {1200, 600}, shell::PhysicalPosition{83, 84}},
      // Any size of zero, or too large to be a signed 32-bit value: the shell centres instead.
      {monitor(0, 0, 0, 1800), {1200, 600}, std::nullopt},
      {monitor(0, 0, 2880, 0), {1200, 600}, std::nullopt},
      {monitor(0, 0, 2880, 1800), {0, 600}, std::nullopt},
      {monitor(0, 0, 2880, 1800), {1200, 0}, std::nullopt},
      {monitor(0, 0, 0x80000000u, 1800), {1200, 600}, std::nullopt},
      // Far out in the desktop the result saturates instead of wrapping.
      {monitor(2147483000, 0, 2000000, 1800), {2, 600}, shell::PhysicalPosition{2147483647, 600}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panel_position(c.monitor, c.window), c.expected)
        << c.monitor.position.x << "," << c.monitor.position.y << " " << c.monitor.size.width << "x"
        << c.monitor.size.height << " window " << c.window.width << "x" << c.window.height;
  }
}

TEST(ShortcutTriggeredPayload, WritesTheErrorKeyAlways) {
  EXPECT_EQ(to_json(ShortcutTriggeredPayload{"unable-to-select-text"}).dump(),
            R"({"error":"unable-to-select-text"})");
  EXPECT_EQ(to_json(ShortcutTriggeredPayload{}).dump(), R"({"error":null})");
  // Only the tray's Open marks itself; the shortcut's payload keeps the form above.
  EXPECT_EQ(to_json(ShortcutTriggeredPayload{"unable-to-select-text", true}).dump(),
            R"({"error":"unable-to-select-text","from_tray":true})");
}

}  // namespace
}  // namespace lexorin::app
