// The compiled-in tray picture.
#pragma once

#include <cstdint>
#include <span>

namespace lexorin::tray {

std::span<const std::uint8_t> tray_icon_png();

}  // namespace lexorin::tray
