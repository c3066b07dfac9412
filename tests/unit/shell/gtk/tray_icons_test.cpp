#include "shell/gtk/tray_icons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/tray_icon.hpp"

namespace lexorin::shell {
namespace {

constexpr Rgb kLight{0.96, 0.96, 0.96}, kDark{0.11, 0.11, 0.12};

double luminance(Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// How many pixels of the pixmap, laid over a plain background, stand out from it clearly.
int standing_out(const Image& pixmap, Rgb background) {
  int count = 0;
  for (std::size_t i = 0; i + 3 < pixmap.rgba.size(); i += 4) {
    const double a = pixmap.rgba[i + 3] / 255.0;
    const Rgb colour{pixmap.rgba[i] / 255.0, pixmap.rgba[i + 1] / 255.0, pixmap.rgba[i + 2] / 255.0};
    const double seen = a * luminance(colour) + (1 - a) * luminance(background);
    if (std::abs(seen - luminance(background)) > 0.3) ++count;
  }
  return count;
}

Image mark() {
  auto image = Image::from_png(app::tray_icon_png());
  EXPECT_TRUE(image) << image.error();
  return image ? *image : Image{};
}

TEST(TrayPixmaps, KeepTheShapeInTheirOneColour) {
  Image mark{2, 1, {10, 20, 30, 0, 40, 50, 60, 200}};
  const Image light = in_colour(mark, {1, 1, 1});
  EXPECT_EQ(light.width, 2u);
  EXPECT_EQ(light.height, 1u);
  EXPECT_EQ(light.rgba, (std::vector<std::uint8_t>{255, 255, 255, 0, 255, 255, 255, 200}));
  EXPECT_EQ(in_colour(mark, {0, 0.5, 2}).rgba, (std::vector<std::uint8_t>{0, 128, 255, 0, 0, 128, 255, 200}));
}

// A tray that does not tell its colours may be dark: the dark mark all but vanished on one.
TEST(TrayPixmaps, TheOutlinedMarkStandsOutOnAnyBackground) {
  const Image picture = mark();
  const Image ringed = outlined(picture, kDark, kLight, 2);
  int shape = 0;
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) shape += picture.rgba[i] > 127;
  ASSERT_GT(shape, 100);
  for (const Rgb background : {Rgb{0, 0, 0}, Rgb{0.125, 0.125, 0.125}, Rgb{0.2, 0.4, 0.8}, Rgb{0.5, 0.5, 0.5},
                               Rgb{0.85, 0.85, 0.85}, Rgb{1, 1, 1}})
    EXPECT_GT(standing_out(ringed, background), shape / 2)
        << "on " << background.r << "," << background.g << "," << background.b;
  EXPECT_LT(standing_out(in_colour(picture, kDark), {0.125, 0.125, 0.125}), 10);
}

TEST(TrayPixmaps, TheRingStaysInsideThePicture) {
  // A solid 6 by 6 square in the middle of 12 by 12, ringed 2 px wide: shrunk to 4 by 4 and ringed.
  Image square{12, 12, std::vector<std::uint8_t>(12 * 12 * 4, 0)};
  for (int y = 3; y < 9; ++y)
    for (int x = 3; x < 9; ++x) square.rgba[(y * 12 + x) * 4 + 3] = 255;
  const Image ringed = outlined(square, {0, 0, 0}, {1, 1, 1}, 2);
  ASSERT_EQ(ringed.width, 12u);
  ASSERT_EQ(ringed.height, 12u);
  const auto pixel = [&](int x, int y) { return &ringed.rgba[(y * 12 + x) * 4]; };
  // The middle in the fill, opaque; beside it, within the ring, the ring's colour, opaque.
  EXPECT_EQ(pixel(5, 5)[0], 0);
  EXPECT_EQ(pixel(5, 5)[3], 255);
  EXPECT_EQ(pixel(2, 5)[0], 255);
  EXPECT_EQ(pixel(2, 5)[3], 255);
  // The picture's edges stay clear: nothing of the ring is cut off.
  for (int i = 0; i < 12; ++i)
    for (const auto* edge : {pixel(i, 0), pixel(i, 11), pixel(0, i), pixel(11, i)})
      EXPECT_EQ(edge[3], 0) << i;
}

TEST(TrayPixmaps, EachTrayGetsThePixmapThatShowsOnIt) {
  struct Case {
    std::optional<Rgb> foreground;
    TrayPixmap pixmap;
  };
  for (const auto& c : {
           Case{Rgb{1, 1, 1}, TrayPixmap::light},         // white text: a dark panel
           Case{Rgb{0.9, 0.9, 0.85}, TrayPixmap::light},  // near white
           Case{Rgb{0, 0, 0}, TrayPixmap::dark}, Case{Rgb{0.2, 0.2, 0.2}, TrayPixmap::dark},
           Case{Rgb{0, 0, 1}, TrayPixmap::dark},      // pure blue is dark
           Case{std::nullopt, TrayPixmap::outlined},  // the tray says nothing
       })
    EXPECT_EQ(pixmap_for_tray(c.foreground), c.pixmap) << (c.foreground ? c.foreground->r : -1);
}

}  // namespace
}  // namespace lexorin::shell
