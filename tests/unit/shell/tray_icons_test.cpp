#include "shell/gtk/tray_icons.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace lexorin::shell {
namespace {

TEST(TrayPixmaps, KeepTheShapeInTheirOneColour) {
  Image mark{2, 1, {10, 20, 30, 0, 40, 50, 60, 200}};
  const Image light = in_colour(mark, {1, 1, 1});
  EXPECT_EQ(light.width, 2u);
  EXPECT_EQ(light.height, 1u);
  EXPECT_EQ(light.rgba, (std::vector<std::uint8_t>{255, 255, 255, 0, 255, 255, 255, 200}));
  EXPECT_EQ(in_colour(mark, {0, 0.5, 2}).rgba, (std::vector<std::uint8_t>{0, 128, 255, 0, 0, 128, 255, 200}));
}

TEST(TrayPixmaps, TheLightOneGoesWhereTheTrayDrawsLightOnDark) {
  struct Case {
    std::optional<Rgb> foreground;
    bool prefers_dark;
    bool light;
  };
  for (const auto& c : {
           Case{Rgb{1, 1, 1}, false, true},         // white text: a dark panel
           Case{Rgb{0.9, 0.9, 0.85}, false, true},  // near white
           Case{Rgb{0, 0, 0}, true, false},         // the tray's black text wins over a dark theme
           Case{Rgb{0.2, 0.2, 0.2}, false, false},
           Case{Rgb{0, 0, 1}, false, false},  // pure blue is dark
           Case{std::nullopt, true, true},    // the tray says nothing: the desktop's preference
           Case{std::nullopt, false, false},
       })
    EXPECT_EQ(light_pixmap_suits(c.foreground, c.prefers_dark), c.light)
        << (c.foreground ? c.foreground->r : -1) << " dark " << c.prefers_dark;
}

}  // namespace
}  // namespace lexorin::shell
