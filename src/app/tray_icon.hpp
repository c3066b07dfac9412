// The compiled-in tray picture.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lexorin::app {

std::span<const std::uint8_t> tray_icon_png();
std::string_view tray_icon_symbolic_svg();

}  // namespace lexorin::app
