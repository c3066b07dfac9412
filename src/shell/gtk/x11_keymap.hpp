// Which key of the keyboard gives a key symbol, whatever layout groups the keyboard has: a
// keyboard whose first layout has no Latin letters still has a key for Ctrl+Shift+E.
#pragma once

#include <cstdint>
#include <optional>

namespace lexorin::shell {

// The keycode of the key that gives `keysym` in some group of the X server's keyboard map: the first
// group that has it wins, and within a group the key alone before the key with Shift. None when no
// key gives it, or without a display. Reads the map afresh over a connection of its own.
std::optional<std::uint8_t> keycode_for_keysym(std::uint32_t keysym);

}  // namespace lexorin::shell
